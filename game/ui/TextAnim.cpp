/*
 * Types a title letter by letter, then reveals the menu's controls. TextAnim runs the typing as an
 * engine task and ends either when the last letter is in or early through Finish; both routes
 * clear typing_, raise OnTypewriterComplete and set the "showControls" trigger. MenuControlsReveal
 * hides the controls in its Start, watches the animator for that trigger and fades them in once.
 * The two share nothing but the animator, so both must refer to the same one. DinoAnimUI is
 * separate and sets one trigger at start, chosen by animType.
 */
#include "game/ui/TextAnim.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"

namespace game {

// Created in Awake so that the source exists before Start can begin typing.
void TextAnim::Awake() { audioSource = gameObject().AddComponent<engine::AudioSource>(); }

void TextAnim::Start() {
    if (!startOnFirstFrame) return;
    if (startDelay <= 0.0f || !textMesh) {
        StartTypewriterEffect();
        return;
    }
    // Empty until typing starts; counted as typing, so the whole title is what gets typed.
    fullText_ = textMesh->text();
    textMesh->SetText("");
    typing_ = true;
    StartTask(StartLater());
}

// The start delay counts as typing, so a press during it also completes the title at once.
void TextAnim::Update() {
    if (!typing_) return;
    const engine::InputState& input = world().input();
    bool pressed = input.GetMouseButtonDown(0);
    for (const engine::Touch& touch : input.touches()) pressed = pressed || touch.phase == engine::TouchPhase::Began;
    if (pressed) Finish();
}

void TextAnim::Finish() {
    if (!typing_) return;
    // Stops the delay or typing task first; otherwise it would resume later and overwrite the full
    // title.
    StopAllTasks();
    if (textMesh) {
        textMesh->gameObject().SetActive(true);
        textMesh->SetText(fullText_);
        // The press may catch a letter in the middle of its pop, so the scales are put back to 1.
        for (int i = 0; i < static_cast<int>(textMesh->GetCharacterInfo().size()); ++i) textMesh->SetCharacterScale(i, 1.0f);
    }
    // Cleared before the event, so a handler that starts typing again reads the title afresh, and
    // a nested Finish does nothing.
    typing_ = false;
    OnTypewriterComplete.Invoke();
    TypewriterCompleted();
}

engine::Task TextAnim::StartLater() {
    co_await engine::Seconds(startDelay);
    StartTypewriterEffect();
}

void TextAnim::StartTypewriterEffect() {
    if (!textMesh) return;
    // A restart while typing keeps the whole title; the text component shows only part of it.
    if (!typing_) fullText_ = textMesh->text();
    textMesh->SetText("");
    textMesh->gameObject().SetActive(true);
    // Ends an earlier run, so two tasks never write to the same text.
    StopAllTasks();
    // The clip is looked up only while none is set. If the name is not in the dictionary, popSound
    // stays empty and the letters appear without sound.
    if (!popSound)
        if (SoundController* sound = Game::Sound()) {
            const auto found = sound->soundDictionary.find(popSoundName);
            if (found != sound->soundDictionary.end()) popSound = found->second.clip;
            if (audioSource) audioSource->volume = sound->sfxVolume * sound->effectsSetting * sound->masterVolume;
        }
    typing_ = true;
    StartTask(Typewriter(fullText_));
}

void TextAnim::TypewriterCompleted() {
    if (animator) animator->SetTrigger("showControls");
}

// The text is taken by value, so the task keeps its own copy across its waits even if fullText_
// changes.
engine::Task TextAnim::Typewriter(std::string text) {
    if (textMesh) textMesh->SetText("");
    std::string shown;
    int index = 0;
    // In UTF-8, continuation bytes have the form 10xxxxxx. For "é" (C3 A9), next starts at 1, A9 &
    // C0 is 80, so next moves to 2 and both bytes are added together. index counts characters, not
    // bytes.
    for (size_t at = 0; at < text.size();) {
        // One character at a time, whole: a letter may take several bytes.
        size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        shown.append(text, at, next - at);
        at = next;
        const int i = index++;
        // If the text component is gone, typing stops but the completion below still runs, so the
        // controls are not left hidden.
        if (!textMesh) break;
        textMesh->SetText(shown);
        // A blank skips the sound, the pop and the wait, and the next letter follows in the same
        // frame.
        if (!textMesh->IsCharacterVisible(i)) continue;
        if (popSound && audioSource) audioSource->PlayOneShot(popSound);
        const double startTime = world().time();
        while (world().time() < startTime + static_cast<double>(popDuration)) {
            const float t = static_cast<float>(world().time() - startTime);
            // With popScale 1.5 and popDuration 0.1, the scale is 1.5 at t = 0 and 1.25 at t =
            // 0.05. A popDuration of 0 never enters the loop, so nothing is divided by zero.
            if (textMesh) textMesh->SetCharacterScale(i, (popScale - 1.0f) * (1.0f - t / popDuration) + 1.0f);
            co_await engine::NextFrame();
        }
        // The loop ends without drawing the final step, so the exact size is set here.
        if (textMesh) textMesh->SetCharacterScale(i, 1.0f);
        co_await engine::Seconds(typingSpeed);
    }
    typing_ = false;
    OnTypewriterComplete.Invoke();
    TypewriterCompleted();
}

void DinoAnimUI::Start() {
    if (!animator) return;
    if (animType == 2)
        animator->SetTrigger("LookAround");
    else if (animType == 1)
        animator->SetTrigger("dead");
}

void MenuControlsReveal::Start() {
    // Every control on the canvas at this moment, the ones other parts of the menu added included.
    for (engine::Selectable* control : world().FindObjectsOfType<engine::Selectable>()) {
        // With no canvas set, the controls of every canvas are taken.
        if (canvas && engine::CanvasOf(control->gameObject()) != canvas->GetComponent<engine::Canvas>()) continue;
        auto* group = control->GetComponent<engine::CanvasGroup>();
        if (!group) group = control->gameObject().AddComponent<engine::CanvasGroup>();
        group->alpha = 0.0f;
        // Kept as Refs, since a control may be destroyed before the fade; FadeIn tests each one.
        groups_.emplace_back(group);
    }
}

void MenuControlsReveal::Update() {
    // The record of fired triggers, not the pending one: the window's animation may take that first.
    if (revealed_ || !animator) return;
    const auto& fired = animator->firedTriggers();
    if (std::find(fired.begin(), fired.end(), "showControls") == fired.end()) return;
    // The trigger stays in the record once fired, so without this flag a new fade would start
    // every frame.
    revealed_ = true;
    StartTask(FadeIn());
}

engine::Task MenuControlsReveal::FadeIn() {
    float elapsed = 0.0f;
    while (elapsed < fadeDuration) {
        elapsed += world().deltaTime();
        const float a = std::clamp(elapsed / fadeDuration, 0.0f, 1.0f);
        for (auto& g : groups_)
            if (g) g->alpha = a;
        co_await engine::NextFrame();
    }
    // Needed when fadeDuration is 0 or less: the loop is then skipped and the controls would stay
    // invisible.
    for (auto& g : groups_)
        if (g) g->alpha = 1.0f;
}

}  // namespace game
