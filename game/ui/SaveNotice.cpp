#include "game/ui/SaveNotice.h"

#include <optional>
#include <vector>

#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/templates/PlayTemplates.h"

namespace game {

engine::Ref<SaveNotice>& SaveNotice::InstanceRef() {
    // Local to the function, so it is built at the first call and does not depend on the order in
    // which files initialise their statics.
    static engine::Ref<SaveNotice> instance;
    return instance;
}

SaveNotice* SaveNotice::Instance() { return InstanceRef().get(); }

void SaveNotice::Awake() {
    if (InstanceRef()) {
        world().Destroy(&gameObject());
        return;
    }
    InstanceRef() = this;
    world().DontDestroyOnLoad(&gameObject());
    engine::Settings::OnSaveFailed().Add(this, &SaveNotice::OnSaveFailed);
    engine::Settings::OnSaved().Add(this, &SaveNotice::OnSaved);
    engine::Settings::OnUnreadable().Add(this, &SaveNotice::OnUnreadable);
    subscribed_ = true;
    if (panel) panel->SetActive(false);
    ShowUnreadable();  // found while the game was starting, before there was a screen to say it on
}

void SaveNotice::OnDestroy() {
    if (subscribed_) {
        engine::Settings::OnSaveFailed().Remove(this, &SaveNotice::OnSaveFailed);
        engine::Settings::OnSaved().Remove(this, &SaveNotice::OnSaved);
        engine::Settings::OnUnreadable().Remove(this, &SaveNotice::OnUnreadable);
        subscribed_ = false;
    }
    if (InstanceRef().get() == this) InstanceRef().reset();
}

void SaveNotice::Update() {
    if (!IsShowing()) return;
    PlaceCard();
    remaining_ -= world().deltaTime();
    if (remaining_ <= 0.0f) Hide();
}

bool SaveNotice::IsShowing() const { return panel && panel->activeSelf(); }

std::string SaveNotice::Message() const { return IsShowing() && messageText ? messageText->text() : std::string(); }

void SaveNotice::Show(const std::string& reason) {
    unreadable_.clear();
    ShowText(MESSAGE_PREFIX + reason);
}

void SaveNotice::ShowText(const std::string& text) {
    if (panel) panel->SetActive(true);
    if (messageText) {
        messageText->SetText(text);
        FitText();
    }
    PlaceCard();
    remaining_ = showSeconds;
}

void SaveNotice::OnUnreadable(const std::string&) { ShowUnreadable(); }

void SaveNotice::ShowUnreadable() {
    const std::vector<std::string> found = engine::Settings::TakeUnreadable();
    if (found.empty()) return;
    // Several found in one start are named on one card rather than one after another.
    if (!IsShowing()) unreadable_.clear();
    for (const std::string& what : found) unreadable_ += (unreadable_.empty() ? "" : ", ") + what;
    ShowText(UNREADABLE_PREFIX + unreadable_);
}

void SaveNotice::PlaceCard() {
    auto* rt = panel ? panel->GetComponent<engine::RectTransform>() : nullptr;
    const engine::Canvas* canvas = panel ? engine::CanvasOf(*panel) : nullptr;
    if (!rt || !canvas) return;
    // The controls a press reaches now (not those under a popup's shade).
    std::vector<engine::Rect> live;
    for (const engine::Selectable* s : world().FindObjectsOfType<engine::Selectable>()) {
        const engine::GameObject& o = s->gameObject();
        if (!s->enabled() || !o.activeInHierarchy() || engine::CanvasOf(o) == canvas) continue;
        const engine::Rect r = engine::RectTransform::ScreenRectOf(o);
        const std::optional<engine::UIRaycastHit> top = engine::EventSystem::Raycast(world(), r.center());
        if (top && top->selectable == s) live.push_back(r);
    }
    // Over the top bar, or the first place under it that covers none of them.
    const float height = engine::RectTransform::LocalRectOf(canvas->gameObject()).height;
    for (float y = topOffset; y - rt->sizeDelta.y > -height; y -= 8.0f) {
        rt->SetAnchoredPosition({0.0f, y});
        const engine::Rect card = engine::RectTransform::ScreenRectOf(*panel);
        bool free = true;
        for (const engine::Rect& r : live)
            free = free && !(card.xMin() < r.xMax() && r.xMin() < card.xMax() && card.yMin() < r.yMax() && r.yMin() < card.yMax());
        if (free) return;
    }
    rt->SetAnchoredPosition({0.0f, topOffset});
}

void SaveNotice::FitText() {
    // A long folder name wraps onto more lines than the card holds: smaller type, not a taller
    // card over the board.
    engine::Text& text = *messageText;
    const auto* rt = text.rectTransform();
    if (!rt) return;
    const float room = rt->rect().height;
    // Starts from baseFontSize each time, so a short reason after a long one is large again. With
    // the defaults it measures sizes 22 down to 13 and settles for 12 without measuring, whether
    // or not the text fits.
    for (text.fontSize = baseFontSize; text.fontSize > minFontSize; text.fontSize -= 1.0f) {
        const auto characters = text.GetCharacterInfo();
        const int lines = characters.empty() ? 1 : characters.back().line + 1;
        if (static_cast<float>(lines) * text.font().LineHeight(text.fontSize) * text.lineSpacing <= room) break;
    }
}

void SaveNotice::Hide() {
    if (panel) panel->SetActive(false);
    remaining_ = 0.0f;
    unreadable_.clear();
}

void SaveNotice::OnSaveFailed(const std::string& reason) { Show(reason); }

void SaveNotice::OnSaved() {
    // A save that works ends a save failure's notice, not the news that something could not be read.
    if (unreadable_.empty()) Hide();
}

engine::Prefab SaveNoticeTemplate() {
    return {"SaveNotice", [](engine::World& w) {
                // Above the HUD canvas and its popups.
                engine::GameObject* root = ui::Canvas(w, "SaveNoticeCanvas", 100);
                // Laid out like the HUD, so the card sits exactly over the top bar on any screen.
                root->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
                engine::GameObject* card =
                    ui::Panel(w, root, "SaveNoticeCard", ui::kTop, {0, SaveNotice::kTopOffset}, {508, 92}, {0.72f, 0.2f, 0.22f, 0.96f});
                card->GetComponent<engine::Image>()->raycastTarget = false;
                engine::Text* text = ui::Label(w, card, "SaveNoticeText", ui::kStretch, {0, 0}, {-32, -12}, "", 22.0f,
                                               glm::vec4(1.0f), true);
                text->wrap = true;
                auto* notice = root->AddComponent<SaveNotice>();
                notice->panel = card;
                notice->messageText = text;
                return root;
            }};
}

}  // namespace game
