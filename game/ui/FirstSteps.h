// FirstSteps: a new player's first help.
//
// On level 1 a pointing hand hovers over a dinosaur that can walk out (one the portal takes, if
// any) from the start of play until the first tap on a dinosaur. The first level a player meets
// with a tunnel, with a hidden dinosaur, with holes in the board, or with a bench of one slot shows
// one card (a small picture and one sentence) on the tap-to-start overlay, off its middle and its
// words (beside the board in a wide window, under it in a tall one), so the tap that starts the
// level is the same as ever; "Got it" puts the card away, and so does the start.
// Each card is shown once per player: a settings key each ("FirstSteps_<Card>", 1 once shown). A
// level with several new things shows the first of them; the next shows when the card is put away.
#pragma once

#include <string>
#include <vector>

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class LevelController;
class UIController;
class Dinosaur;

class FirstSteps : public engine::Component {
public:
    ENGINE_TYPE(FirstSteps)

    enum class Card { Tunnel, Hidden, Holes, OneSlot };
    static std::string Key(Card card);        // "FirstSteps_Tunnel", ...
    static std::string Sentence(Card card);
    // The cards this level would show to a player who has seen none, in showing order.
    static std::vector<Card> CardsFor(const LevelData& level);

    // Per-scene settings.
    engine::Ref<LevelController> level;
    engine::Ref<UIController> hud;
    engine::Ref<engine::GameObject> canvas;   // the HUD's canvas, for the hand

    engine::Ref<engine::GameObject> card;     // the card shown, if any
    engine::Ref<engine::GameObject> hand;     // the pointing hand, while it points
    engine::Ref<Dinosaur> pointedAt;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void DismissCard();

private:
    void ShowNextCard();
    void PlaceCard();
    void PlaceHand();
    void OnTap();
    bool tapped_ = false;
    uint64_t tapHandler_ = 0;
};

}  // namespace game
