/*
 * Lays a card of volume steppers and switch buttons over the current screen and turns each press
 * into a stored setting. The template builds the controls, hands their text labels to the
 * component and binds the clicks. A click handler reads the stored value, works out the next one,
 * saves it, tells whatever must react at once, and ends in Refresh. Refresh reads the store again,
 * so the component keeps no copy of a choice.
 */
#include "game/ui/SettingsScreen.h"

#include <algorithm>

#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/SoundController.h"
#include "game/data/ColorUtility.h"
#include "game/systems/Stars.h"
#include "game/templates/PlayTemplates.h"

namespace game {

using engine::Settings;

namespace {

const char* OnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

// The sum is clamped, so a step past either end stops there: 95 + 10 gives 100 and 5 - 10 gives 0.
// ApplyVolumeSettings is handed no value, so the new one must be in the store before the call.
// Without a sound controller the change is only stored.
void SettingsScreen::StepVolume(const char* key, int delta) {
    const int value = std::clamp(Settings::GetInt(key, 100) + delta, 0, 100);
    Settings::SetInt(key, value);
    Settings::Save();
    if (SoundController* sound = SoundController::Instance()) sound->ApplyVolumeSettings();
    Refresh();
}

void SettingsScreen::Toggle(const char* key, int defaultValue) {
    // Zero turns into 1 and anything else into 0. The default must match the one Refresh uses for
    // the key: symbols default to 1, so the first press on an unset key writes 0. With a default
    // of 0 it would write 1 and the label would go on reading "On".
    const bool on = Settings::GetInt(key, defaultValue) == 0;
    Settings::SetInt(key, on ? 1 : 0);
    Settings::Save();
    // Compares the characters; comparing the two pointers would test addresses instead.
    if (std::string_view(key) == FULLSCREEN_KEY) world().RequestFullscreen(on);
    Refresh();
}

void SettingsScreen::NextPalette() {
    // Clamping first brings a stray stored number into range before the step: 0, 1, 2 go to 1, 2,
    // 0, while a stored 7 counts as 2 and goes to 0.
    const int palette = (std::clamp(Settings::GetInt(PALETTE_KEY, 0), 0, PALETTE_COUNT - 1) + 1) % PALETTE_COUNT;
    Settings::SetInt(PALETTE_KEY, palette);
    Settings::Save();
    ColorUtility::OnPaletteChanged().Invoke();  // a level in play takes it now, not at the next one
    Refresh();
}

// The component sits on the root canvas, so the shade and the card go with it.
void SettingsScreen::Close() { world().Destroy(&gameObject()); }

std::string SettingsScreen::PaletteName(int palette) {
    switch (palette) {
        case 1: return "Red-green safe";
        case 2: return "Blue-yellow safe";
        default: return "The game's";
    }
}

void SettingsScreen::Refresh() {
    const auto set = [](const engine::Ref<engine::Text>& t, const std::string& s) {
        if (t) t->SetText(s);
    };
    set(musicValue, std::to_string(std::clamp(Settings::GetInt(SoundController::MUSIC_VOLUME_KEY, 100), 0, 100)));
    set(effectsValue, std::to_string(std::clamp(Settings::GetInt(SoundController::EFFECTS_VOLUME_KEY, 100), 0, 100)));
    set(fullscreenValue, OnOff(Settings::GetInt(FULLSCREEN_KEY, 0) != 0));
    set(symbolsValue, OnOff(Settings::GetInt(SYMBOLS_KEY, 1) != 0));
    set(paletteValue, PaletteName(std::clamp(Settings::GetInt(PALETTE_KEY, 0), 0, PALETTE_COUNT - 1)));
    set(sameColoursValue, OnOff(Settings::GetInt(SAME_COLOURS_KEY, 0) != 0));
    set(relaxedTimerValue, OnOff(Stars::RelaxedTimer()));
}

SettingsScreen* SettingsScreen::Open(engine::World& world) {
    if (auto* open = world.FindFirstObjectOfType<SettingsScreen>()) return open;
    engine::GameObject* o = world.Instantiate(SettingsScreenTemplate());
    return o ? o->GetComponent<SettingsScreen>() : nullptr;
}

engine::Prefab SettingsScreenTemplate() {
    return {"SettingsScreen", [](engine::World& w) {
                // A canvas of its own over every other, that keeps its share of any window.
                engine::GameObject* root = ui::Canvas(w, "SettingsScreen", 40);
                root->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
                engine::GameObject* shade = ui::Panel(w, root, "SettingsShade", ui::kStretch, {0, 0}, {0, 0},
                                                      {0.04f, 0.06f, 0.12f, 0.7f}, "");  // swallows taps behind it
                // Added before the rows, because stepper and choice write their labels straight
                // into its fields.
                auto* screen = root->AddComponent<SettingsScreen>();
                // The click handlers copy this Ref and test it before each call instead of holding
                // the bare pointer.
                engine::Ref<SettingsScreen> ref(screen);
                const glm::vec4 ink(0.2f, 0.22f, 0.3f, 1.0f);
                const glm::vec4 blue(0.35f, 0.55f, 0.85f, 1.0f);
                engine::GameObject* card =
                    ui::Panel(w, shade, "SettingsCard", ui::kCentre, {0, 0}, {480, 860}, {0.98f, 0.97f, 0.93f, 1.0f});
                ui::Label(w, card, "SettingsTitle", ui::kTop, {0, -24}, {420, 64}, "Settings", 44.0f,
                          glm::vec4(0.95f, 0.55f, 0.1f, 1.0f), true);

                // Every control keeps a clear margin inside the card's right edge.
                float y = -110.0f;
                // Captures y by reference and so draws at whatever height it has reached; stepper
                // and choice move it down afterwards.
                const auto row = [&](const std::string& name, const std::string& caption) {
                    ui::Label(w, card, name + "Caption", ui::kTop, {-110, y}, {220, 70}, caption, 26.0f, ink, true,
                              engine::TextAnchor::MiddleLeft);
                };
                // A value between a minus and a plus button.
                const auto stepper = [&](const std::string& name, const std::string& caption, const char* key,
                                         engine::Ref<engine::Text>& value) {
                    row(name, caption);
                    // A button 56 high in a row 70 high sits 7 lower, half the difference, to line
                    // up with the caption's middle. Across, the three parts span 20..76, 78..158
                    // and 160..216, and the card's edge is at 240.
                    engine::Button* down = ui::Button(w, card, name + "Down", ui::kTop, {48, y - 7}, {56, 56}, "-", blue, 34.0f);
                    value = ui::Label(w, card, name + "Value", ui::kTop, {118, y}, {80, 70}, "", 28.0f, ink, true);
                    engine::Button* up = ui::Button(w, card, name + "Up", ui::kTop, {188, y - 7}, {56, 56}, "+", blue, 34.0f);
                    // The handler copies the pointer, not the text, so a key passed here must
                    // outlive the button, as a string constant does.
                    down->onClick.Add([ref, key] {
                        if (ref) ref->StepVolume(key, -SettingsScreen::VOLUME_STEP);
                    });
                    up->onClick.Add([ref, key] {
                        if (ref) ref->StepVolume(key, SettingsScreen::VOLUME_STEP);
                    });
                    y -= 86.0f;
                };
                // One button that shows the value and changes it.
                const auto choice = [&](const std::string& name, const std::string& caption,
                                        engine::Ref<engine::Text>& value, std::function<void()> change) {
                    row(name, caption);
                    engine::Button* b = ui::Button(w, card, name + "Toggle", ui::kTop, {118, y - 7}, {196, 56}, "", blue, 24.0f);
                    // The button's own label serves as the value text; it is created empty and
                    // gets its words from Refresh.
                    if (engine::GameObject* label = b->gameObject().FindChild("Label")) value = label->GetComponent<engine::Text>();
                    b->onClick.Add(std::move(change));
                    y -= 86.0f;
                };
                stepper("Music", "Music", SoundController::MUSIC_VOLUME_KEY, screen->musicValue);
                stepper("Effects", "Effects", SoundController::EFFECTS_VOLUME_KEY, screen->effectsValue);
                choice("Fullscreen", "Fullscreen", screen->fullscreenValue, [ref] {
                    if (ref) ref->Toggle(SettingsScreen::FULLSCREEN_KEY, 0);
                });
                choice("Symbols", "Colour symbols", screen->symbolsValue, [ref] {
                    if (ref) ref->Toggle(SettingsScreen::SYMBOLS_KEY, 1);
                });
                choice("Palette", "Palette", screen->paletteValue, [ref] {
                    if (ref) ref->NextPalette();
                });
                choice("SameColours", "Same colours", screen->sameColoursValue, [ref] {
                    if (ref) ref->Toggle(SettingsScreen::SAME_COLOURS_KEY, 0);
                });
                choice("RelaxedTimer", "Relaxed timer", screen->relaxedTimerValue, [ref] {
                    if (ref) ref->Toggle(Stars::RELAXED_TIMER_KEY, 0);
                });
                // Seven rows of 86 take y from -110 to -712, so the note covers -692 to -732, and
                // the Close button's top is at -762 (28 + 70 up from the bottom of 860). An eighth
                // row would push the note down to -778, into Close, unless the card grows too.
                ui::Label(w, card, "RelaxedTimerNote", ui::kTop, {0, y + 20}, {420, 40},
                          "A relaxed clock runs at half speed; its wins earn one star.", 18.0f, ink)
                    ->wrap = true;
                engine::Button* close = ui::Button(w, card, "SettingsCloseButton", ui::kBottom, {0, 28}, {220, 70}, "Close",
                                                   glm::vec4(0.3f, 0.75f, 0.35f, 1.0f), 30.0f);
                close->onClick.Add([ref] {
                    if (ref) ref->Close();
                });
                return root;
            }};
}

}  // namespace game
