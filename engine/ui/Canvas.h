// Canvas UI geometry: Canvas, RectTransform and CanvasGroup.
//
// Contract:
//  - A canvas element is any scene object under an object with a Canvas; its canvas is the nearest
//    Canvas up the chain (canvases do not nest: an inner Canvas starts a canvas of its own).
//  - Screen-space canvases (ScreenSpaceOverlay) cover the whole screen. Their units are reference
//    pixels: one canvas unit is scaleFactor() screen pixels. With ScaleWithScreenSize the factor
//    follows the screen against referenceResolution (540 × 960): matchWidthOrHeight 0 matches the
//    width (factor = screen width / 540), 1 matches the height (screen height / 960), and a value in
//    between blends the two geometrically (2^lerp(log2 w-ratio, log2 h-ratio, match)). The default
//    matches the width, the natural choice for a portrait game. screenMatch Expand takes the smaller
//    of the two ratios instead (the canvas is at least the reference size both ways, so nothing
//    on it grows past its share of a wide or tall screen); Shrink takes the larger.
//    ConstantPixelSize uses constantScaleFactor instead.
//    The canvas keeps its own object's transform at the screen centre scaled by that factor, so the
//    world position of anything on it is its screen point in pixels (origin bottom-left, y up).
//  - World-space canvases are a rectangle in the scene: the canvas object's RectTransform gives its
//    size in the canvas object's local units (sizeDelta around its pivot); its Transform places it.
//  - RectTransform lays an object out inside its parent's rect. The object's rect is
//    size = parent size × (anchorMax − anchorMin) + sizeDelta, placed so that its pivot sits at the
//    anchor reference point (the anchors' rectangle interpolated by pivot) + anchoredPosition. The
//    Transform's localPosition is that point (the two are kept in step: moving the Transform moves
//    anchoredPosition, and when the parent's size changes the anchored position is kept), and the
//    Transform's localScale (and rotation) scale the rect around its pivot, children included.
//  - An object without a RectTransform counts as a 100 × 100 rect centred on its own origin.
//  - GetScreenRect is the axis-aligned box of the object's rect: in screen pixels for screen-space
//    canvases, in the canvas's local units for world-space canvases (GetWorldCorners gives the scene
//    points there).
//  - CanvasGroup: alpha multiplies through every group up the chain; interactable and blocksRaycasts
//    hold only when every group up the chain allows them.
// Callers: Graphic, Selectable, EventSystem, the game's HUD and popups, the sdl backend.
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"
#include "engine/ui/Rect.h"

namespace engine {

class World;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class CanvasScreenMatch { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Component {
public:
    ENGINE_TYPE(Canvas)

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;                            // higher draws on top; ties: later canvas on top
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{540.0f, 960.0f};   // ScaleWithScreenSize
    CanvasScreenMatch screenMatch = CanvasScreenMatch::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;                 // 0 = width, 1 = height (MatchWidthOrHeight)
    float constantScaleFactor = 1.0f;                // ConstantPixelSize

    bool IsScreenSpace() const { return renderMode == RenderMode::ScreenSpaceOverlay; }
    // Screen pixels per canvas unit (1 for world-space canvases).
    float scaleFactor() const;
    // The canvas rect in its own local units, its pivot at the origin.
    Rect rect() const;
    // Screen point of a point in the canvas's local units (screen-space canvases).
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;
    glm::vec3 CanvasToWorld(glm::vec2 canvasPoint) const;

    // Puts a screen-space canvas's transform at the screen centre with its scale factor.
    void SyncTransform() const;

    void Awake() override { SyncTransform(); }
    void Update() override { SyncTransform(); }

    // Active, enabled canvases of the world, back to front (sortingOrder, then creation order).
    static std::vector<Canvas*> SortedCanvases(const World& world);
    // Objects of this canvas (active in the hierarchy), back to front: pre-order, children after
    // their parent, later siblings after earlier ones. Stops at objects that hold another Canvas.
    std::vector<GameObject*> ObjectsInDrawOrder() const;
};

class RectTransform : public Component {
public:
    ENGINE_TYPE(RectTransform)

    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 position);
    // Edges relative to the anchors: offsetMin = lower-left corner, offsetMax = upper-right.
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);
    // Fills the parent, inset by the given margins (left, bottom) and (right, top).
    void Stretch(glm::vec2 insetMin = glm::vec2(0.0f), glm::vec2 insetMax = glm::vec2(0.0f));

    // The rect in this object's local units, pivot at the origin.
    Rect rect() const;
    Rect GetScreenRect() const;
    // Lower-left, upper-left, upper-right, lower-right, in world coordinates (for a screen-space
    // canvas these are screen pixels with z = 0).
    std::array<glm::vec3, 4> GetWorldCorners() const;

    // The same for any object, with or without a RectTransform.
    static Rect LocalRectOf(const GameObject& object);
    static Rect ScreenRectOf(const GameObject& object);
    // Maps the object's local units to screen pixels (screen-space canvas) or to the canvas's local
    // units (world-space canvas); z is dropped.
    static glm::mat4 LocalToCanvasSpace(const GameObject& object);
    static Rect MapRect(const glm::mat4& localToSpace, const Rect& local);

private:
    // Keeps localPosition and anchoredPosition in step for the given anchor reference point.
    void Sync(glm::vec2 anchorReference) const;
    glm::vec2 AnchorReference(const Rect& parentRect) const;
    Rect ParentRect() const;

    mutable glm::vec2 anchoredPosition_{0.0f};
    mutable glm::vec2 lastLocalPosition_{0.0f};
};

class CanvasGroup : public Component {
public:
    ENGINE_TYPE(CanvasGroup)

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Products and conjunctions over every enabled group from the object up to the root.
    static float EffectiveAlpha(const GameObject& object);
    static bool IsInteractable(const GameObject& object);
    static bool BlocksRaycasts(const GameObject& object);
};

// The nearest enabled Canvas of the object or its parents; null outside any canvas.
Canvas* CanvasOf(const GameObject& object);

}  // namespace engine
