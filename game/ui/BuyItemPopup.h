// BuyItemPopup: the one confirm-with-coins dialog of the gameplay scene.
//
// Contract for clients (the extra-time offer, the freeze refill, the hints refill):
//  - ShowPopup fills and opens the popup with a title, a description, a price, an optional icon and
//    two optional callbacks. The balance and the confirm button's state follow the balance while the
//    popup is open (coins bought from the coin packs its own "+" button opens over it): the button is interactable and white
//    when the balance covers the price, grey and dead otherwise.
//  - The confirm callback runs only after the popup has taken the price through SpendCoins; it
//    grants what was bought and never charges again. Then the popup closes.
//  - Cancel plays the click, calls the cancel callback (if any) and closes.
//  - One client at a time: while the popup is open a second ShowPopup is logged and ignored (it
//    returns false), so a power-up press during the extra-time offer cannot take the offer's answer.
//  - Short at confirm time: the shortfall text shows and the fail clip plays; nothing is charged and
//    neither callback runs. Opening the popup hides the shortfall text of an earlier try.
//  - No coins system at confirm time: error "CoinsRewardsSystem not found!", the popup stays open.
//  - Every reference may be missing; each use checks it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/World.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class BuyItemPopup : public engine::Component {
public:
    ENGINE_TYPE(BuyItemPopup)

    using Callback = std::function<void()>;

    // Per-scene references (wired by the template).
    engine::Ref<engine::Button> confirmButton;
    engine::Ref<engine::Button> cancelButton;
    engine::Ref<engine::Button> getCoinsButton;   // opens the coin packs (the scene wires it)
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> descriptionText;
    engine::Ref<engine::Text> costText;           // the price, a plain integer
    engine::Ref<engine::Text> currentCoinsText;   // "Current: {0}"
    engine::Ref<engine::Text> notEnoughCoinsText;  // the shortfall message
    engine::Ref<engine::Image> itemIcon;
    std::shared_ptr<engine::AudioClip> purchaseSuccessClip;
    std::shared_ptr<engine::AudioClip> purchaseFailClip;
    std::shared_ptr<engine::AudioClip> buttonClickClip;
    engine::Ref<engine::AudioSource> audioSource;
    // The object shown and hidden (the shade and the card); none: this component's own object. The
    // template keeps the component on an always-active holder, so FindFirstObjectOfType finds it.
    engine::Ref<engine::GameObject> popupRoot;

    // Found at creation.
    engine::Ref<CoinsRewardsSystem> coinsSystem;

    void Awake() override;
    void OnDestroy() override;

    // Fills and opens the popup. False (and nothing changes) while it is already open for a client.
    // `icon` is a sprite name (as engine::Image::sprite); empty: the icon keeps what it showed.
    bool ShowPopup(const std::string& title, const std::string& description, int cost, const std::string& icon,
                   Callback onConfirmCallback = {}, Callback onCancelCallback = {});
    void HidePopup();
    // Closes the popup as if it had never been answered: neither answer is called.
    void Withdraw();
    void OnConfirmClicked();
    void OnCancelClicked();

    bool IsOpen() const;
    int ItemCost() const { return itemCost; }

private:
    engine::GameObject& Root() const;
    void ShowBalance();
    void OnCoinsChanged(int totalCoins);
    void PlayOnce(const std::shared_ptr<engine::AudioClip>& clip);

    Callback onConfirm;
    Callback onCancel;
    int itemCost = 0;
};

}  // namespace game
