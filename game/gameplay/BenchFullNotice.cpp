/*
 * Floats a short-lived label over the bench: Show finds or builds one holder object under the
 * bench and refills its countdown, Update drains that countdown and hides the holder, and Shown
 * reads both to tell whether the label is still up.
 */
#include "game/gameplay/BenchFullNotice.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/bench/Bench.h"
#include "game/templates/PlayTemplates.h"

namespace game {

namespace {
constexpr const char* OBJECT_NAME = "BenchFullNotice";
}

void BenchFullNotice::Show(Bench& bench) {
    engine::GameObject& owner = bench.gameObject();
    engine::GameObject* holder = owner.FindChild(OBJECT_NAME);
    BenchFullNotice* notice = holder ? holder->GetComponent<BenchFullNotice>() : nullptr;
    if (!notice) {
        engine::World& world = bench.world();
        holder = world.CreateObject(OBJECT_NAME, &owner);
        // Over the seats, tilted like the board camera, as a tunnel's count is.
        holder->transform().localRotation = engine::Euler(45.0f, 0.0f, 0.0f);
        engine::Text* text = ui::WorldLabel(world, holder, "BenchFullText", {360.0f, 90.0f}, 0.01f);
        text->color = {1.0f, 0.35f, 0.3f, 1.0f};
        text->SetText(TEXT);
        notice = holder->AddComponent<BenchFullNotice>();
        notice->label = text;
    }
    // Over the middle of the seats, wherever the bench's rows stand.
    glm::vec3 centre = owner.transform().position();
    int seats = 0;
    glm::vec3 sum{0.0f};
    for (const auto& slot : bench.slots)
        if (slot) {
            sum += slot->transform().position();
            ++seats;
        }
    // Averages the seats that exist: seats at x = -1, 0 and 1 give 0. With none, the bench's own
    // position stands and nothing is divided by zero.
    if (seats > 0) centre = sum / static_cast<float>(seats);
    holder->transform().SetPosition(centre + glm::vec3(0.0f, 2.0f, 0.0f));
    holder->SetActive(true);
    // A new notice starts with timeLeft 0 and would hide at its first Update; a repeated Show gets
    // the full 1.5 seconds again.
    notice->timeLeft = SHOW_SECONDS;
}

const BenchFullNotice* BenchFullNotice::Shown(const Bench& bench) {
    const engine::GameObject* holder = bench.gameObject().FindChild(OBJECT_NAME);
    if (!holder || !holder->activeSelf()) return nullptr;
    const BenchFullNotice* notice = holder->GetComponent<BenchFullNotice>();
    return notice && notice->timeLeft > 0.0f ? notice : nullptr;
}

void BenchFullNotice::Update() {
    timeLeft -= engine::Time::deltaTime();
    if (timeLeft <= 0.0f) gameObject().SetActive(false);
}

}  // namespace game
