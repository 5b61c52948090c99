// SaveNotice: tells the player when progress could not be saved. Without it a failed save (a full
// disk, a read-only data folder) looks like any other win, and the progress is gone at the next
// start. It listens to every save of the settings store: a failed one shows "Progress could not
// be saved: <reason>" over the top HUD bar for a few seconds (or lower, on the first place that
// covers no control a press would reach: the menu has its coin bar up there); a later save that works takes it
// down at once. One persistent instance lives across scene loads (a later copy removes itself).
// Callers: AddPersistentInstances brings it into every scene.
#pragma once

#include <string>

#include "engine/World.h"
#include "engine/ui/Graphic.h"

namespace game {

class SaveNotice : public engine::Component {
public:
    ENGINE_TYPE(SaveNotice)

    static SaveNotice* Instance();
    static constexpr const char* MESSAGE_PREFIX = "Progress could not be saved: ";
    // Saved values that could not be read (each reset alone, its text kept beside it), said once.
    static constexpr const char* UNREADABLE_PREFIX = "Some saved progress could not be read: ";

    float showSeconds = 6.0f;         // long enough to read two lines, short enough not to linger
    float baseFontSize = 22.0f;
    float minFontSize = 12.0f;        // the type shrinks down to this for a long reason
    static constexpr float kTopOffset = -16.0f;  // over the HUD's top bar
    float topOffset = kTopOffset;
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> messageText;

    bool IsShowing() const;
    std::string Message() const;      // the text on show; empty when hidden
    void Show(const std::string& reason);
    void Hide();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSaveFailed(const std::string& reason);
    void OnSaved();
    void OnUnreadable(const std::string& what);
    void ShowUnreadable();
    void ShowText(const std::string& text);
    std::string unreadable_;   // what the notice on show names as unreadable
    void FitText();
    void PlaceCard();
    static engine::Ref<SaveNotice>& InstanceRef();

    float remaining_ = 0.0f;
    bool subscribed_ = false;
};

// A canvas of its own, drawn above the HUD and the popups, with the hidden notice card laid over
// the top bar; the card never takes a press.
engine::Prefab SaveNoticeTemplate();

}  // namespace game
