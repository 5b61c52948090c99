// UiRenderer: paints the canvas UI and the document UI with Dear ImGui draw lists.
//
// Sections of UiRenderer.cpp:
//   fonts         DejaVu Sans and Sans Bold baked at a few pixel sizes; a text picks the nearest
//                 larger bake and scales it
//   spaces        canvas units to ImGui pixels: screen-space canvases flip y (the engine's origin is
//                 bottom-left, ImGui's top-left); world-space canvases go through the main camera
//   canvas UI     images (plain, rounded for buttons, named shapes), texts glyph by glyph from
//                 Text::GetCharacterQuads, default sliders, the "showControls" pop-in
//   document UI   containers, labels, buttons, toggles, sliders and dropdowns from the layout the
//                 engine computed (see DrawDocuments)
//
// Everything goes to the background draw list, so no ImGui window ever covers the game. The
// renderer never reads input: clicks are the engine's business. Shapes are filled from a one-texel
// white texture when the window gives one (software GL samples it far faster than the glyph
// atlas), texts from the atlas.
//
// Image sprite names it knows: "" (plain rectangle; rounded when the object holds a Button),
// "Rounded", "Pill", "Circle", "Panel" (rounded with a soft shadow), "Star", "Coin", "Heart",
// "Clock", "Snowflake", "Bulb", "Lock", "Check". Others draw as "Rounded" with one warning.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/World.h"
#include "platform/sdl/AnimationBook.h"

struct ImFont;
struct ImFontAtlas;
struct ImDrawList;
struct ImDrawCmd;

namespace engine {
class Canvas;
class GameObject;
class Image;
class Text;
class Slider;
}  // namespace engine

namespace platform {

class UiRenderer {
public:
    // Adds the fonts to ImGui's atlas (the context's, or the one given: that one may be built on a
    // thread of its own, with no ImGui context made yet); before the first frame.
    bool LoadFonts();
    bool LoadFonts(ImFontAtlas& atlas);
    // Once the atlas is built and uploaded: the atlas's build data go, and the few symbols past
    // Latin-1 move to spare low slots so that each bake's glyph index stays small.
    void ReleaseFontFiles();
    // Draws every canvas (world-space first, then screen-space by sorting order) and every document.
    void Draw(engine::World& world, const AnimationBook& animations, int width, int height);
    // A one-texel opaque white texture for the shapes (its ImGui texture id); null: the atlas.
    // `useSolidShader`, when given, is a draw-list callback that switches to a shader reading no
    // texture at all for the shapes; the texts get ImGui's own state back around them.
    using DrawCallback = void (*)(const ImDrawList*, const ImDrawCmd*);
    void SetSolidTexture(void* texture, DrawCallback useSolidShader = nullptr) {
        solid_ = texture;
        solidShader_ = useSolidShader;
    }

private:
    struct Space;
    void DrawCanvas(const engine::Canvas& canvas, const AnimationBook& animations, ImDrawList& dl);
    void DrawImage(const engine::Image& image, const Space& space, ImDrawList& dl);
    void DrawText(const engine::Text& text, const Space& space, ImDrawList& dl);
    void DrawDefaultSlider(const engine::Slider& slider, const Space& space, ImDrawList& dl);
    void DrawDocuments(engine::World& world, ImDrawList& dl);
    // The bake for this size that has every character of the text (atlas code points), else the
    // nearest smaller one that does.
    ImFont* FontFor(float pixelSize, bool bold, std::u32string_view atlasText) const;

    struct Bake {
        float size;
        ImFont* regular;
        ImFont* bold;
    };
    std::vector<Bake> bakes_;
    std::set<std::string> warnedSprites_;
    int height_ = 0;
    int width_ = 0;
    void* solid_ = nullptr;
    DrawCallback solidShader_ = nullptr;
};

}  // namespace platform
