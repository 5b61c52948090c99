#include "game/ui/AddTimeOnLoseUI.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "game/gameplay/LevelController.h"
#include "game/ui/BuyItemPopup.h"

namespace game {

std::string ShortNumber(float value) {
    // The fewest digits that read back as the same float.
    char buffer[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

void AddTimeOnLoseUI::Awake() { levelController = world().FindFirstObjectOfType<LevelController>(true); }

void AddTimeOnLoseUI::ShowAddTimeOption() {
    if (!buyItemPopup) {
        OnAddTimeDeclined();
        return;
    }
    // A refill still open when time runs out gives way: the offer is the answer the level waits for.
    if (buyItemPopup->IsOpen()) buyItemPopup->OnCancelClicked();
    engine::Ref<AddTimeOnLoseUI> self(this);
    const bool shown = buyItemPopup->ShowPopup(
        "Continue Playing?", "Add " + ShortNumber(addTimeAmount) + " seconds to continue", addTimeCost, addTimeIcon,
        [self] {
            if (self) self->OnAddTimePurchased();
        },
        [self] {
            if (self) self->OnAddTimeDeclined();
        });
    // The popup would not take the offer (a cancel handler opened it again): the loss stands.
    if (!shown) OnAddTimeDeclined();
}

void AddTimeOnLoseUI::OnAddTimePurchased() {
    if (levelController) {
        levelController->AddTime(addTimeAmount);
        levelController->ResumeAfterAddTime();
    }
    engine::Log::Info("Added " + ShortNumber(addTimeAmount) + " seconds to level!");
}

void AddTimeOnLoseUI::OnAddTimeDeclined() {
    if (levelController) levelController->ProceedWithGameOver();
}

}  // namespace game
