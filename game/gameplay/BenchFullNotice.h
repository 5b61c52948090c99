// BenchFullNotice: "Bench full" floating over the bench for a moment, when a tap was refused only
// because no seat was free. Lives on its own object under the bench, made on first use.
// Callers: Dinosaur (a refused tap).
#pragma once

#include "engine/World.h"

namespace engine {
class Text;
}

namespace game {

class Bench;

class BenchFullNotice : public engine::Component {
public:
    ENGINE_TYPE(BenchFullNotice)

    static constexpr const char* TEXT = "Bench full";
    static constexpr float SHOW_SECONDS = 1.5f;

    // Shows the notice over `bench` (again from the start when it already shows).
    static void Show(Bench& bench);
    // The shown notice of this bench, or none.
    static const BenchFullNotice* Shown(const Bench& bench);

    engine::Ref<engine::Text> label;
    float timeLeft = 0.0f;

    void Update() override;
};

}  // namespace game
