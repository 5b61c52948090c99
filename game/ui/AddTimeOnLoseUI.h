// AddTimeOnLoseUI: the extra-time offer. When a level is lost the level controller pauses it and
// asks for the offer; buying adds the seconds and resumes play, declining ends the level as lost.
//
// With no purchase popup wired there is nobody to answer: the offer declines at once rather than
// leave the level paused for ever.
#pragma once

#include <string>

#include "engine/World.h"

namespace game {

class BuyItemPopup;
class LevelController;

class AddTimeOnLoseUI : public engine::Component {
public:
    ENGINE_TYPE(AddTimeOnLoseUI)

    // Per-scene settings.
    int addTimeCost = 200;
    float addTimeAmount = 5.0f;
    std::string addTimeIcon;  // sprite shown in the popup
    engine::Ref<BuyItemPopup> buyItemPopup;

    // Found at creation.
    engine::Ref<LevelController> levelController;

    void Awake() override;

    void ShowAddTimeOption();
    void OnAddTimePurchased();
    void OnAddTimeDeclined();
    // The offer taken back unanswered (the level was won while it waited): nothing is charged.
    void WithdrawOffer();
};

}  // namespace game
