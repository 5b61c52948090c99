// PlanStrip: the portal's plan by the portal — the current stage's colour with its count (2/4),
// then the colours and sizes of the stages still to come, in order. Finished stages drop out; when
// none is left the strip says so. It reads the portal controller again on every arrival, every
// stage change and the end of the sequence.
//
// Describe gives the same plan as one line in the runner's colour names:
// "Red 1/3, Blue 0/2, Green 0/2", or "done".
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/World.h"
#include "game/data/Data.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class PortalController;

class PlanStrip : public engine::Component {
public:
    ENGINE_TYPE(PlanStrip)

    struct Entry {
        DinosaurColor color = DinosaurColor::Red;
        int count = 0;     // arrivals so far (0 for the stages to come)
        int capacity = 0;
        bool current = false;
    };

    // Per-scene settings.
    engine::Ref<PortalController> portalController;
    int maxChips = 6;               // chips that fit the strip; the rest is summed up as "+N"
    float chipWidth = 58.0f;        // reference pixels; the current stage's chip is wider
    float currentChipWidth = 92.0f;
    float chipGap = 6.0f;
    float chipHeight = 44.0f;

    // The stages still to play, the current one first.
    static std::vector<Entry> Entries(const PortalController& portal);
    static std::string Describe(const PortalController* portal);

    void Awake() override;
    void Start() override { Refresh(); }
    void OnDestroy() override;

    // Builds the chips anew from the portal's state.
    void Refresh();
    // What the strip shows now, in the same words as Describe.
    const std::string& Shown() const { return shown_; }

private:
    void OnColorChanged(DinosaurColor) { Refresh(); }
    void OnCapacity(int, int) { Refresh(); }
    // Raised before the portal marks the sequence over: the strip knows it from the event.
    void OnDone() {
        done_ = true;
        Refresh();
    }

    std::vector<engine::Ref<engine::GameObject>> chips_;
    std::string shown_;
    bool done_ = false;
};

}  // namespace game
