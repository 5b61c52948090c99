#include "game/ui/AddTimeOnLoseUI.h"

#include "engine/Log.h"
#include "game/gameplay/LevelController.h"
#include "game/ui/BuyItemPopup.h"

namespace game {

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

void AddTimeOnLoseUI::WithdrawOffer() {
    if (buyItemPopup && buyItemPopup->IsOpen()) buyItemPopup->Withdraw();
}

void AddTimeOnLoseUI::OnAddTimeDeclined() {
    if (levelController) levelController->ProceedWithGameOver();
}

}  // namespace game
