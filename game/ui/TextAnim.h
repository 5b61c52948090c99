// TextAnim: types a title out letter by letter. Each visible letter pops in — drawn popScale times
// its size and shrinking back over popDuration — with a pop sound; blanks cost no time. When the
// last letter is in, OnTypewriterComplete is raised and the animator gets "showControls".
//
// Starting again while typing types the whole text of the first start again, never only the part
// shown at that moment. A press (tap or click) while it types, or Finish, puts the whole title in
// at once and completes it, so a player who has seen it need not wait for the controls.
//
// MenuControlsReveal answers "showControls": every control on its canvas waits unseen until then
// and fades in after it, whatever buttons the menu has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Event.h"
#include "engine/Rendering.h"
#include "engine/World.h"

namespace engine {
class Text;
class CanvasGroup;
}  // namespace engine

namespace game {

class TextAnim : public engine::Component {
public:
    ENGINE_TYPE(TextAnim)

    // Per-scene settings.
    engine::Ref<engine::Text> textMesh;
    std::shared_ptr<engine::AudioClip> popSound;  // unset: the sound controller's popSoundName
    std::string popSoundName = "pop";
    float typingSpeed = 0.05f;
    float popScale = 1.5f;
    float popDuration = 0.1f;
    engine::Ref<engine::Animator> animator;
    bool startOnFirstFrame = false;               // the scene's cue to start typing
    float startDelay = 0.0f;                      // seconds the title stays empty before typing

    engine::Event<> OnTypewriterComplete;
    engine::Ref<engine::AudioSource> audioSource;

    void Awake() override;
    void Start() override;
    void Update() override;

    void StartTypewriterEffect();
    void Finish();  // the whole title now, and completed; nothing while not typing
    void TypewriterCompleted();
    bool IsTyping() const { return typing_; }

private:
    engine::Task Typewriter(std::string text);
    engine::Task StartLater();

    bool typing_ = false;
    std::string fullText_;
};

class DinoAnimUI : public engine::Component {
public:
    ENGINE_TYPE(DinoAnimUI)

    engine::Ref<engine::Animator> animator;
    int animType = 0;  // 2: "LookAround", 1: "dead", anything else: leave it be

    void Start() override;
};

class MenuControlsReveal : public engine::Component {
public:
    ENGINE_TYPE(MenuControlsReveal)

    engine::Ref<engine::Animator> animator;      // where "showControls" arrives
    engine::Ref<engine::GameObject> canvas;      // whose controls come in
    float fadeDuration = 0.35f;

    void Start() override;
    void Update() override;
    bool Revealed() const { return revealed_; }

private:
    engine::Task FadeIn();

    std::vector<engine::Ref<engine::CanvasGroup>> groups_;
    bool revealed_ = false;
};

}  // namespace game
