/*
 * Turns the engine's canvases and UI documents into ImGui draw commands on the background draw
 * list. Fonts come first: LoadFonts adds the bakes to an atlas, and once that atlas is built
 * ReleaseFontFiles drops the font data and moves the symbols to the slots AtlasCodepoint hands
 * out. Draw then stores the picture size and goes through world canvases, screen canvases and
 * documents, so that later ones cover earlier ones. For canvases a Space takes points to pixels
 * and carries the pop-in's scale and alpha; documents are laid out in panel units and scaled
 * afterwards. With a solid texture set, shapes draw with it and AtlasScope switches to the font
 * atlas around each text.
 */
#include "platform/sdl/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include <imgui.h>
#include <glm/gtc/constants.hpp>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "engine/ui/Selectable.h"
#include "platform/sdl/ModelImageRenderer.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// fonts

constexpr float kBakeSizes[] = {15.0f, 24.0f, 36.0f, 54.0f, 80.0f};

// The largest bake, for titles and the countdown, holds the printable ASCII only (half the atlas
// it would take with all of Latin-1); any other character at that size comes from the next bake
// down, scaled up.
constexpr float kAsciiOnlyFrom = 80.0f;
// Pairs of first and last code point, ended by a zero. ImGui keeps the pointer rather than a copy,
// so the array has to outlive the atlas build.
const ImWchar kAsciiRanges[] = {0x0020, 0x007E, 0};

// A symbol added here past 0xFF needs an entry in kSymbols too, or AtlasCodepoint answers it with
// 0xFFFD although its glyph was baked.
const ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Latin and Latin-1
    0x2013, 0x2014,  // dashes
    0x2022, 0x2022,  // bullet
    0x2026, 0x2026,  // ellipsis
    0x2190, 0x2193,  // arrows
    0x2605, 0x2606,  // stars
    0x2665, 0x2665,  // heart
    0x2713, 0x2715,  // check marks and cross
    0xFFFD, 0xFFFD,  // the mark that opens each line of a level check's message
    0,
};

// The symbols past Latin-1 are moved, once the atlas is built, into control-character slots that
// texts never draw (clear of tab, line feed and return): each bake's glyph index then spans 256 code
// points instead of ten thousand.
constexpr ImWchar kSymbols[] = {0x2013, 0x2014, 0x2022, 0x2026, 0x2190, 0x2191, 0x2192,
                                0x2193, 0x2605, 0x2606, 0x2665, 0x2713, 0x2714, 0x2715, 0xFFFD};
// A symbol's slot is this plus its index in kSymbols: the bullet 0x2022 has index 2 and so sits at
// 0x12. The order of kSymbols may change, since both the move and the lookup use it.
constexpr ImWchar kFirstSymbolSlot = 0x10;
// The 15 symbols fill 0x10 to 0x1E. Slots past 0x1F would run into the space and the printable
// characters.
static_assert(kFirstSymbolSlot + std::size(kSymbols) <= 0x20);

// Where a code point's glyph is in the atlas; one it does not have gives the missing-glyph mark.
ImWchar AtlasCodepoint(char32_t c) {
    // The mark that opens each line of a level check's message reads as a bullet; the text keeps it.
    if (c == 0xFFFD) c = 0x2022;
    // Printable ASCII and Latin-1 stay where they are. Control characters fall through, so a stray
    // 0x18 in a text does not come out as the star kept in that slot.
    if (c >= 0x20 && c <= 0xFF) return static_cast<ImWchar>(c);
    // For example 0x2605 has index 8 and gives slot 0x18. This matches the glyph table only after
    // ReleaseFontFiles has moved the glyphs.
    for (size_t i = 0; i < std::size(kSymbols); ++i)
        if (c == kSymbols[i]) return static_cast<ImWchar>(kFirstSymbolSlot + i);
    // Line feed and tab are kept because ImGui's text drawing handles them itself. For a code
    // point the font lacks, FindGlyph answers with the font's fallback glyph.
    return c == '\n' || c == '\t' ? static_cast<ImWchar>(c) : static_cast<ImWchar>(0xFFFD);
}

// A text for ImGui's own text drawing, its symbols in their atlas slots; `codepoints` gets those
// slots too, or stays empty for plain ASCII (which every bake has).
std::string AtlasText(const std::string& utf8, std::u32string& codepoints) {
    // Cleared before the early return, so a buffer used before cannot carry its old characters
    // into FontFor.
    codepoints.clear();
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative there
    // and pass as ASCII. An empty text also returns here.
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        return utf8;
    // FontFor gets exactly the code points that will be drawn, so its check for missing characters
    // matches what ImGui looks up later.
    for (char32_t c : engine::DecodeUtf8(utf8)) codepoints.push_back(AtlasCodepoint(c));
    return engine::EncodeUtf8(codepoints);
}

// Colours are clamped before packing, as a channel over 255 would spill into its neighbour. Adding
// 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
ImU32 ToImColor(glm::vec4 c) {
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    return IM_COL32(static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
                    static_cast<int>(c.b * 255.0f + 0.5f), static_cast<int>(c.a * 255.0f + 0.5f));
}

// Perceived brightness from 0 to 1, with weights that add up to 1. It sets the grey of disabled
// controls and decides which text gets a shadow.
float Luminance(const glm::vec4& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Alpha is left out, so a half faded white still counts as untinted. DrawShape uses this to give
// such a coin its gold.
bool IsWhite(const glm::vec4& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

// Glyphs come from the font atlas with ImGui's own shader, whatever the shapes use.
class AtlasScope {
public:
    // With push false nothing is recorded: without a solid texture the shapes already draw from
    // the atlas. Otherwise the render state is reset to ImGui's own shader before the atlas
    // texture is pushed. The callback and the texture change split the draw command, so one scope
    // should cover a whole text and not a single glyph.
    AtlasScope(ImDrawList& dl, bool push, UiRenderer::DrawCallback solidShader)
        : dl_(dl), push_(push), solidShader_(solidShader) {
        if (!push_) return;
        if (solidShader_) dl_.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        dl_.PushTextureID(ImGui::GetIO().Fonts->TexID);
    }
    // Undoes the constructor's steps in reverse, so the shapes that follow find the solid texture
    // and its shader in place again.
    ~AtlasScope() {
        if (!push_) return;
        dl_.PopTextureID();
        if (solidShader_) dl_.AddCallback(solidShader_, nullptr);
    }
    // A copy would pop the texture a second time and leave the list's texture stack out of
    // balance.
    AtlasScope(const AtlasScope&) = delete;
    AtlasScope& operator=(const AtlasScope&) = delete;

private:
    // Only referenced, so the draw list must outlive the scope.
    ImDrawList& dl_;
    bool push_;
    UiRenderer::DrawCallback solidShader_;
};

}  // namespace

// Works on the current ImGui context's atlas, so a context must exist by then.
bool UiRenderer::LoadFonts() { return LoadFonts(*ImGui::GetIO().Fonts); }

// Adds a regular and a bold font per bake size but does not build the atlas. Returns false when
// the built-in font had to step in. Either way bakes_ ends up with at least one entry, in rising
// order of size, and FontFor relies on both.
bool UiRenderer::LoadFonts(ImFontAtlas& atlas) {
    bakes_.clear();
    // Every bake reads the engine's own copy of the font files (mapped, so only the pages read take
    // memory); the atlas would otherwise keep a copy of the file per bake until it is built.
    const std::span<const unsigned char> files[2] = {engine::Font::Default(false).FileBytes(),
                                                     engine::Font::Default(true).FileBytes()};
    // Both faces are needed: if one is missing, the first pass of the loop takes the fallback for
    // all texts.
    const bool haveFiles = !files[0].empty() && !files[1].empty();
    // The atlas only reads the bytes (it does not own them), whatever its signature says.
    auto bytes = [&files](int i) { return const_cast<unsigned char*>(files[i].data()); };
    for (float size : kBakeSizes) {
        ImFontConfig config;
        // The 15 and 24 pixel bakes get two samples across for smoother small letters. From 36 up
        // one is enough and keeps the glyphs half as wide in the atlas.
        config.OversampleH = size < 30.0f ? 2 : 1;
        config.OversampleV = 1;
        // Advances stay unrounded, as DrawText takes its positions from the engine's layout and
        // not from whole pixels.
        config.PixelSnapH = false;
        // Without this the atlas would free the bytes itself, though they belong to engine::Font.
        // They have to stay readable until the atlas is built.
        config.FontDataOwnedByAtlas = false;
        Bake bake{size, nullptr, nullptr};
        if (haveFiles) {
            // Of the current sizes only 80 reaches the limit; the four smaller ones get the full
            // ranges.
            const ImWchar* ranges = size >= kAsciiOnlyFrom ? kAsciiRanges : kGlyphRanges;
            bake.regular = atlas.AddFontFromMemoryTTF(bytes(0), static_cast<int>(files[0].size()), size, &config,
                                                          ranges);
            bake.bold = atlas.AddFontFromMemoryTTF(bytes(1), static_cast<int>(files[1].size()), size, &config,
                                                       ranges);
        }
        // One failed font gives up the whole set, including bakes already added. bakes_ is emptied
        // together with the atlas because Clear destroys the fonts it points to.
        if (!bake.regular || !bake.bold) {
            engine::Log::Warning("UI: the DejaVu fonts are missing; texts use the built-in font");
            bakes_.clear();
            atlas.Clear();
            atlas.ClearInputData();
            ImFont* fallback = atlas.AddFontDefault();
            // The built-in font has a single face, so regular and bold share it. 13 is its own
            // pixel size.
            bakes_.push_back({13.0f, fallback, fallback});
            return false;
        }
        bakes_.push_back(bake);
    }
    return true;
}

// Call once the atlas is built: the glyph lists are empty before that, and the build needs the
// input data dropped here. A second call moves nothing, since no glyph carries a symbol's old code
// point any more.
void UiRenderer::ReleaseFontFiles() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.ClearInputData();
    for (ImFont* font : atlas.Fonts) {
        bool moved = false;
        for (ImFontGlyph& g : font->Glyphs)
            for (size_t i = 0; i < std::size(kSymbols); ++i)
                if (g.Codepoint == kSymbols[i]) {
                    // This must stay the same formula as in AtlasCodepoint: 0x2713 at index 11
                    // goes to 0x1B in both.
                    g.Codepoint = static_cast<unsigned int>(kFirstSymbolSlot + i);
                    moved = true;
                }
        // A font without symbols, such as the ASCII-only bake, has a short index already and keeps
        // it.
        if (!moved) continue;
        // Cleared first: the index keeps its room otherwise.
        font->IndexAdvanceX.clear();
        // The glyphs have new code points, so the old index would still point at their former
        // places. Rebuilding sizes it by the highest code point left.
        font->IndexLookup.clear();
        font->BuildLookupTable();
    }
}

// Picks the smallest bake that is at least 92 % of the wanted size, so a glyph is enlarged by less
// than a tenth before the next bake takes over. At 26 pixels the limit is 23.92 and the 24 bake
// serves; at 28 it is 25.76 and the 36 bake does. Expects code points already passed through
// AtlasCodepoint, and LoadFonts to have run.
ImFont* UiRenderer::FontFor(float pixelSize, bool bold, std::u32string_view atlasText) const {
    // The largest bake is the answer when none is big enough, as for 100 pixel text, which is
    // scaled up from 80.
    size_t pick = bakes_.size() - 1;
    for (size_t i = 0; i < bakes_.size(); ++i)
        if (bakes_[i].size >= pixelSize * 0.92f) {
            pick = i;
            break;
        }
    // Down to a smaller bake while this one lacks a character the others have.
    auto has = [&](size_t i) {
        const ImFont* font = bold ? bakes_[i].bold : bakes_[i].regular;
        // Line feed, tab and 0xFFFD do not count as missing: a smaller bake would not show them
        // any better. An empty text passes at once, which is how plain ASCII labels keep the
        // picked bake.
        for (char32_t c : atlasText)
            if (c != '\n' && c != '\t' && c != 0xFFFD && !font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
                return false;
        return true;
    };
    // Counts down from the pick to 0; the test comes before the decrement because i is unsigned. A
    // star at 80 pixels finds nothing in the ASCII bake and comes from the 54 one.
    for (size_t i = pick + 1; i-- > 0;)
        if (has(i)) return bold ? bakes_[i].bold : bakes_[i].regular;
    // No bake has all the characters, so the best size is kept and the missing ones show the
    // fallback glyph.
    return bold ? bakes_[pick].bold : bakes_[pick].regular;
}

// ---------------------------------------------------------------------------------------------
// spaces

struct UiRenderer::Space {
    // Used by Map for world canvases only, to place a canvas point in the scene. Not owned.
    const engine::Canvas* canvas = nullptr;
    bool world = false;
    glm::mat4 viewProjection{1.0f};
    float width = 0.0f, height = 0.0f;
    // The "showControls" pop-in around a centre, screen space only.
    glm::vec2 pivot{0.0f};
    // A scale and alpha of 1 mean no reveal: Map then leaves the point where it is, whatever the
    // pivot.
    float scale = 1.0f;
    float alpha = 1.0f;

    // A canvas point (y up) to ImGui pixels (y down); false when it is behind the camera.
    bool Map(glm::vec2 p, ImVec2& out) const {
        // Screen canvas units are pixels from the bottom left. With height 960, pivot y 100 and
        // scale 0.5, a point at y 200 moves to 150 and comes out at 810 from the top.
        if (!world) {
            p = pivot + (p - pivot) * scale;
            out = ImVec2(p.x, height - p.y);
            return true;
        }
        const glm::vec4 clip = viewProjection * glm::vec4(canvas->CanvasToWorld(p), 1.0f);
        // At or behind the camera the division by w would mirror the point or throw it far away,
        // so the callers drop the shape.
        if (clip.w <= 1e-4f) return false;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // From -1..1 to pixels, with y turned over: 0 lands in the middle, and y = 1 at the top
        // edge gives pixel 0.
        out = ImVec2((ndc.x * 0.5f + 0.5f) * width, (0.5f - ndc.y * 0.5f) * height);
        return true;
    }
    // Pixels per canvas unit near a point, for picking font bakes and rounding radii.
    float PixelsPerUnit(glm::vec2 p) const {
        // On screen only the pop-in changes the size. In the world one unit upwards is projected
        // and measured, so text farther away gets a smaller bake.
        if (!world) return scale;
        ImVec2 a, b;
        // The size cannot be measured across the camera plane, so 1 stands in; the shape's own
        // corners are still tested by Map.
        if (!Map(p, a) || !Map(p + glm::vec2(0.0f, 1.0f), b)) return 1.0f;
        return std::hypot(b.x - a.x, b.y - a.y);
    }
};

namespace {

// The reveal of the nearest animator up the chain that has fired "showControls".
const engine::GameObject* RevealOwner(const engine::GameObject& object, const AnimationBook& animations,
                                      const assets::ControlsReveal** reveal) {
    // The search starts at the object itself, so an animated panel and everything below it find
    // the same owner and move as one.
    for (const engine::GameObject* o = &object; o; o = o->parent()) {
        if (const auto* animator = o->GetComponent<engine::Animator>()) {
            const assets::ControlsReveal* r = animations.Reveal(animator);
            // A reveal that has not started is passed over, and an animator further up may still
            // apply.
            if (r && r->started()) {
                *reveal = r;
                return o;
            }
        }
    }
    // The caller's reveal pointer stays as it was; DrawCanvas sets it to null and reads it only
    // when an owner came back.
    return nullptr;
}

// Filled shapes of the named sprites, drawn in a pixel box.
void DrawShape(ImDrawList& dl, const std::string& sprite, ImVec2 a, ImVec2 b, glm::vec4 color) {
    // The box is in pixels with y down, so subtracting from y moves up. The radius is half the
    // shorter side: shapes stay round and centred in a box that is not square.
    const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    const float r = std::min(b.x - a.x, b.y - a.y) * 0.5f;
    auto col = [&](glm::vec4 k) { return ToImColor(k); };
    if (sprite == "Circle") {
        dl.AddCircleFilled(c, r, col(color), 40);
    } else if (sprite == "Star") {
        // Ten points 36 degrees apart, starting at the top, alternate between the full radius and
        // 45 % of it.
        ImVec2 pts[10];
        for (int i = 0; i < 10; ++i) {
            const float ang = -glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / 5.0f;
            const float rr = (i % 2 == 0) ? r : r * 0.45f;
            pts[i] = ImVec2(c.x + std::cos(ang) * rr, c.y + std::sin(ang) * rr);
        }
        // A star is not convex, so it is filled as triangles from the centre. The remainder joins
        // the last point to the first.
        for (int i = 0; i < 10; ++i) dl.AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col(color));
    } else if (sprite == "Coin") {
        // A white tint means the image chose no colour, so the coin turns gold and keeps only the
        // alpha. Another tint is used as it is.
        const glm::vec4 gold = IsWhite(color) ? glm::vec4(1.0f, 0.78f, 0.18f, color.a) : color;
        dl.AddCircleFilled(c, r, col(gold * glm::vec4(0.78f, 0.7f, 0.55f, 1.0f)), 32);
        // The face sits 6 % of the radius above the centre, which leaves a rim of 8 % at the top
        // and 20 % at the bottom, as if the coin had thickness.
        dl.AddCircleFilled(ImVec2(c.x, c.y - r * 0.06f), r * 0.86f, col(gold), 32);
        dl.AddCircleFilled(ImVec2(c.x, c.y - r * 0.06f), r * 0.52f, col(glm::mix(gold, glm::vec4(1.0f, 0.95f, 0.7f, gold.a), 0.5f)), 28);
    } else if (sprite == "Heart") {
        // The lobes' centres are 0.42 r to each side with a radius of 0.5 r, so they overlap
        // across the middle and leave no gap above the triangle.
        dl.AddCircleFilled(ImVec2(c.x - r * 0.42f, c.y - r * 0.2f), r * 0.5f, col(color), 24);
        dl.AddCircleFilled(ImVec2(c.x + r * 0.42f, c.y - r * 0.2f), r * 0.5f, col(color), 24);
        dl.AddTriangleFilled(ImVec2(c.x - r * 0.9f, c.y - r * 0.02f), ImVec2(c.x + r * 0.9f, c.y - r * 0.02f),
                             ImVec2(c.x, c.y + r * 0.85f), col(color));
    } else if (sprite == "Clock") {
        dl.AddCircleFilled(c, r, col(color), 32);
        // The white face covers 78 % of the radius and leaves a ring in the tint. The hands use
        // that tint too, and point to twelve and three.
        dl.AddCircleFilled(c, r * 0.78f, col(glm::vec4(1.0f, 1.0f, 1.0f, color.a)), 32);
        dl.AddLine(c, ImVec2(c.x, c.y - r * 0.6f), col(color), std::max(1.5f, r * 0.14f));
        dl.AddLine(c, ImVec2(c.x + r * 0.42f, c.y), col(color), std::max(1.5f, r * 0.14f));
    } else if (sprite == "Snowflake") {
        // Strokes have a lower limit in pixels, so a small icon's lines do not thin out to
        // nothing.
        const float t = std::max(1.5f, r * 0.14f);
        // Three lines through the centre, 60 degrees apart, make the six arms. The inner loop
        // handles both ends of each line.
        for (int i = 0; i < 3; ++i) {
            const float ang = glm::pi<float>() * static_cast<float>(i) / 3.0f + glm::half_pi<float>();
            const ImVec2 d(std::cos(ang) * r, std::sin(ang) * r);
            dl.AddLine(ImVec2(c.x - d.x, c.y - d.y), ImVec2(c.x + d.x, c.y + d.y), col(color), t);
            for (float s : {-1.0f, 1.0f}) {
                const ImVec2 tip(c.x + s * d.x * 0.6f, c.y + s * d.y * 0.6f);
                for (float side : {-1.0f, 1.0f}) {
                    // The twigs lean 0.6 radians off their arm. At the opposite end half a turn is
                    // added, so they point outwards there as well.
                    const float a2 = ang + side * 0.6f + (s < 0 ? glm::pi<float>() : 0.0f);
                    dl.AddLine(tip, ImVec2(tip.x + std::cos(a2) * r * 0.3f, tip.y + std::sin(a2) * r * 0.3f),
                               col(color), t * 0.8f);
                }
            }
        }
    } else if (sprite == "Bulb") {
        dl.AddCircleFilled(ImVec2(c.x, c.y - r * 0.18f), r * 0.68f, col(color), 28);
        dl.AddRectFilled(ImVec2(c.x - r * 0.3f, c.y + r * 0.4f), ImVec2(c.x + r * 0.3f, c.y + r * 0.85f),
                         col(color * glm::vec4(0.6f, 0.6f, 0.6f, 1.0f)), r * 0.1f);
    } else if (sprite == "Lock") {
        // The shackle is a full ring; its lower part reaches 0.25 r below the centre and
        // disappears behind the body, which starts at -0.1 r and is drawn after it.
        dl.AddCircle(ImVec2(c.x, c.y - r * 0.2f), r * 0.45f, col(color), 24, std::max(2.0f, r * 0.16f));
        dl.AddRectFilled(ImVec2(c.x - r * 0.7f, c.y - r * 0.1f), ImVec2(c.x + r * 0.7f, c.y + r * 0.85f), col(color),
                         r * 0.15f);
    } else if (sprite == "Check") {
        const ImVec2 pts[3] = {ImVec2(c.x - r * 0.7f, c.y), ImVec2(c.x - r * 0.2f, c.y + r * 0.5f),
                               ImVec2(c.x + r * 0.75f, c.y - r * 0.55f)};
        dl.AddPolyline(pts, 3, col(color), 0, std::max(2.0f, r * 0.25f));
    }
}

// Has to name the same sprites as DrawShape. One listed only here would draw nothing; one listed
// only there would end as a rounded box with a warning. DrawImage compares in the form with one
// capital first, so write them that way.
bool IsShapeSprite(const std::string& s) {
    return s == "Circle" || s == "Star" || s == "Coin" || s == "Heart" || s == "Clock" || s == "Snowflake" ||
           s == "Bulb" || s == "Lock" || s == "Check";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// canvas UI

void UiRenderer::Draw(engine::World& world, const AnimationBook& animations, int width, int height) {
    // DrawCanvas and DrawImage read the size from these fields, so they must be set before the
    // first canvas.
    width_ = width;
    height_ = height;
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    // Stays pushed for the whole of Draw, so shapes from canvases and documents can share draw
    // commands. The shader is used only together with this texture.
    if (solid_) dl.PushTextureID(solid_);
    if (solid_ && solidShader_) dl.AddCallback(solidShader_, nullptr);
    std::vector<engine::Canvas*> canvases = engine::Canvas::SortedCanvases(world);
    // World-space canvases belong to the scene: under the overlays.
    std::stable_partition(canvases.begin(), canvases.end(), [](const engine::Canvas* c) { return !c->IsScreenSpace(); });
    for (const engine::Canvas* canvas : canvases) DrawCanvas(*canvas, animations, dl);
    // Documents come after the canvases and so lie over all of them.
    DrawDocuments(world, dl);
    // The draw list goes on to ImGui's other drawing, which expects its own shader and the atlas,
    // so both are put back.
    if (solid_ && solidShader_) dl.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    if (solid_) dl.PopTextureID();
}

void UiRenderer::DrawCanvas(const engine::Canvas& canvas, const AnimationBook& animations, ImDrawList& dl) {
    Space base;
    base.canvas = &canvas;
    base.width = static_cast<float>(width_);
    base.height = static_cast<float>(height_);
    if (!canvas.IsScreenSpace()) {
        const engine::Camera* camera = engine::Camera::main();
        // Without a main camera a world canvas has no place on the screen and is skipped; screen
        // canvases do not need one.
        if (!camera) return;
        base.world = true;
        base.viewProjection = camera->ProjectionMatrix() * camera->ViewMatrix();
    }
    for (engine::GameObject* object : canvas.ObjectsInDrawOrder()) {
        // A fresh copy per object, so one object's pop-in does not carry over to the next.
        Space space = base;
        const assets::ControlsReveal* reveal = nullptr;
        if (!space.world) {
            if (const engine::GameObject* owner = RevealOwner(*object, animations, &reveal)) {
                // The pivot is the owner's centre and not the object's own: children shrink and
                // grow towards the same point and keep their places in the group.
                space.pivot = engine::RectTransform::ScreenRectOf(*owner).center();
                space.scale = reveal->scale();
                space.alpha = reveal->opacity();
            }
        }
        // Less than one step of an 8-bit channel, which is about 0.0039, so nothing worth drawing
        // is lost.
        if (space.alpha <= 0.003f) continue;
        // Several graphics on one object draw in component order, the later one on top.
        for (const auto& component : object->components()) {
            if (auto* image = dynamic_cast<const engine::Image*>(component.get())) {
                if (image->IsDrawn()) DrawImage(*image, space, dl);
            } else if (auto* text = dynamic_cast<const engine::Text*>(component.get())) {
                if (text->IsDrawn()) DrawText(*text, space, dl);
            } else if (auto* model = dynamic_cast<const engine::ModelImage*>(component.get())) {
                ImVec2 a, b;
                const engine::Rect r = model->GetScreenRect();
                // The upper left corner is xMin with yMax, because canvas y goes up and Map turns
                // it over. Model images are drawn on screen canvases only.
                if (model->IsDrawn() && !space.world && space.Map({r.xMin(), r.yMax()}, a) && space.Map({r.xMax(), r.yMin()}, b))
                    DrawModelImage(*model, a, b, space.alpha, dl);
            } else if (auto* slider = dynamic_cast<const engine::Slider*>(component.get())) {
                // A slider with its own fill or handle shows through those objects; only a bare
                // one gets the built-in look.
                if (slider->isActiveAndEnabled() && !slider->fillRect && !slider->handleRect)
                    DrawDefaultSlider(*slider, space, dl);
            }
        }
    }
}

void UiRenderer::DrawImage(const engine::Image& image, const Space& space, ImDrawList& dl) {
    const engine::Rect r = image.GetDrawRect();
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    glm::vec4 color = image.DrawColor();
    color.a *= space.alpha;
    if (color.a <= 0.003f) return;

    // The control this image shows, if any: its state gives the chunky-button look.
    const engine::Selectable* control = nullptr;
    // A control without a target graphic claims any image on its object. When several match, the
    // last one counts.
    for (const engine::Selectable* s : image.gameObject().GetComponents<engine::Selectable>())
        if (s->targetGraphic.get() == &image || !s->targetGraphic) control = s;
    const bool disabled = control && control->currentSelectionState() == engine::SelectionState::Disabled;
    const bool pressed = control && control->currentSelectionState() == engine::SelectionState::Pressed;
    if (disabled) {
        const float l = Luminance(color);
        // Goes 65 % of the way to grey and keeps the alpha. Pure red has brightness 0.299 and
        // becomes about (0.54, 0.19, 0.19).
        color = glm::vec4(glm::mix(glm::vec3(color), glm::vec3(l), 0.65f), color.a);
    }

    ImVec2 p[4];
    const glm::vec2 corners[4] = {{r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}, {r.xMin(), r.yMin()}};
    // One corner behind the camera drops the whole image; a quad with only some valid corners
    // would be drawn distorted.
    for (int i = 0; i < 4; ++i)
        if (!space.Map(corners[i], p[i])) return;

    // Perspective can turn the box into any four-sided shape, so sprites, rounding and the button
    // look apply on screen canvases only.
    if (space.world) {
        dl.AddQuadFilled(p[0], p[1], p[2], p[3], ToImColor(color));
        return;
    }
    const ImVec2 a(std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y));
    const ImVec2 b(std::max(p[0].x, p[2].x), std::max(p[0].y, p[2].y));
    // Sprite names are matched without regard to case ("rounded" is "Rounded").
    std::string sprite = image.sprite;
    if (!sprite.empty()) {
        // Going through unsigned char is required by tolower, which is undefined for negative
        // values. "PILL" and "pill" both end as "Pill".
        std::transform(sprite.begin(), sprite.end(), sprite.begin(), [](unsigned char ch) { return std::tolower(ch); });
        sprite[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sprite[0])));
    }
    if (IsShapeSprite(sprite)) {
        DrawShape(dl, sprite, a, b, color);
        return;
    }
    const float shortSide = std::min(b.x - a.x, b.y - a.y);
    float rounding = 0.0f;
    // Half the short side makes the ends full half circles. Other boxes take 30 % of it up to 26
    // pixels: a 60 pixel button gets 18, a 200 pixel panel 26. An image with no sprite and no
    // control keeps square corners.
    if (sprite == "Pill") rounding = shortSide * 0.5f;
    else if (sprite == "Rounded" || sprite == "Panel" || (sprite.empty() && control)) rounding = std::min(shortSide * 0.3f, 26.0f * space.scale);
    else if (!sprite.empty()) {
        // insert reports true only for a new name, so each unknown sprite is logged once and not
        // every frame.
        if (warnedSprites_.insert(sprite).second)
            engine::Log::Warning("UI: no sprite named '" + sprite + "'; drawing a rounded box");
        rounding = std::min(shortSide * 0.3f, 26.0f);
    }
    // A shade over the whole screen keeps square corners, whatever its sprite says.
    if (a.x <= 0.5f && a.y <= 0.5f && b.x >= static_cast<float>(width_) - 0.5f && b.y >= static_cast<float>(height_) - 0.5f)
        rounding = 0.0f;
    // What lies under an opaque face shows only below the face's bottom curve: filling just that
    // band looks the same and spares blending the whole box again.
    auto under = [&](float faceBottom, float bottom, ImU32 fill) {
        const bool opaque = color.a >= 0.999f;
        // The band begins one radius above the face's bottom, where its corners start to curve,
        // with a pixel to spare for smooth edges. A see-through face would show the cut, so then
        // the whole box is filled.
        if (opaque) dl.PushClipRect(ImVec2(a.x - 1.0f, faceBottom - rounding - 1.0f), ImVec2(b.x + 1.0f, bottom + 1.0f), true);
        // The same box as the face, moved down so that its lower edge is at bottom.
        dl.AddRectFilled(ImVec2(a.x, a.y + (bottom - b.y)), ImVec2(b.x, bottom), fill, rounding);
        if (opaque) dl.PopClipRect();
    };
    // A press moves the face 70 % of the lip's height, so some lip stays visible. With a short
    // side of 60 the lip is 4.8 and the push 3.36.
    const float push = pressed ? std::max(2.0f, shortSide * 0.08f) * 0.7f : 0.0f;
    if (sprite == "Panel") {
        const float drop = std::max(3.0f, shortSide * 0.025f);
        // The shadow needs the bottom of the face where it will really be drawn, so a pressed
        // panel passes its push along.
        under(b.y + (control && rounding > 0.0f ? push : 0.0f), b.y + drop,
              ToImColor(glm::vec4(0.1f, 0.08f, 0.12f, 0.22f * color.a)));
    }
    if (control && rounding > 0.0f) {
        // A darker lip under the face; a press pushes the face down onto it.
        const float lip = std::max(2.0f, shortSide * 0.08f);
        const glm::vec4 dark(glm::vec3(color) * 0.72f, color.a);
        // Comes before the face, which then covers all but the lower edge.
        under(b.y + push, b.y + lip, ToImColor(dark));
        dl.AddRectFilled(ImVec2(a.x, a.y + push), ImVec2(b.x, b.y + push), ToImColor(color), rounding);
        // A soft highlight across the top half.
        const glm::vec4 shine(1.0f, 1.0f, 1.0f, 0.16f * color.a);
        dl.AddRectFilled(ImVec2(a.x + rounding * 0.35f, a.y + push + lip * 0.5f),
                         ImVec2(b.x - rounding * 0.35f, a.y + push + (b.y - a.y) * 0.45f), ToImColor(shine),
                         rounding * 0.7f);
        return;
    }
    // Reached by plain images, and by controls without rounding, such as a button that covers the
    // whole screen.
    dl.AddRectFilled(a, b, ToImColor(color), rounding);
}

void UiRenderer::DrawText(const engine::Text& text, const Space& space, ImDrawList& dl) {
    const std::vector<engine::CharacterQuad> quads = text.GetCharacterQuads();
    if (quads.empty()) return;
    // Opened after the empty check, so an empty text adds no state changes, and held over all
    // characters, so they can share a draw command.
    const AtlasScope atlas(dl, solid_ != nullptr, solidShader_);
    for (const engine::CharacterQuad& q : quads) {
        glm::vec4 top = q.color, bottom = q.bottomColor;
        top.a *= space.alpha;
        bottom.a *= space.alpha;
        if (top.a <= 0.003f && bottom.a <= 0.003f) continue;
        // Worked out per character: on a tilted world canvas the near letters may use a larger
        // bake than the far ones.
        const float pixelSize = q.fontSize * space.PixelsPerUnit(q.penPosition);
        if (pixelSize < 1.0f) continue;
        const char32_t c = AtlasCodepoint(q.codepoint);
        ImFont* font = FontFor(pixelSize, q.bold, std::u32string_view(&c, 1));
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
        // Spaces have a glyph but nothing to draw; the engine's layout has already moved the pen
        // past them.
        if (!g || !g->Visible) continue;
        // The bake's glyph box, scaled to this character's size, on the engine's pen point.
        const float k = q.fontSize / font->FontSize;
        const float x0 = q.penPosition.x + g->X0 * k, x1 = q.penPosition.x + g->X1 * k;
        // ImGui measures glyph boxes down from the top of the line, the engine up from the pen.
        // With an Ascent of 50 and Y0 of 12, the top lies 38 times k above the pen.
        const float yTop = q.penPosition.y + (font->Ascent - g->Y0) * k;
        const float yBottom = q.penPosition.y + (font->Ascent - g->Y1) * k;
        ImVec2 p[4];
        const glm::vec2 corners[4] = {{x0, yTop}, {x1, yTop}, {x1, yBottom}, {x0, yBottom}};
        bool ok = true;
        for (int i = 0; i < 4; ++i) ok = ok && space.Map(corners[i], p[i]);
        if (!ok) continue;
        const ImVec2 uv[4] = {ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V0), ImVec2(g->U1, g->V1), ImVec2(g->U0, g->V1)};
        auto emit = [&](ImVec2 offset, ImU32 colTop, ImU32 colBottom) {
            dl.PrimReserve(6, 4);
            // Read after PrimReserve, which may begin a new index range when 16-bit indices run
            // out; a value taken earlier would then point at other vertices.
            const ImDrawIdx base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
            // Corners 0 and 1 are the upper ones, so the two colours blend from top to bottom
            // across the letter.
            for (int i = 0; i < 4; ++i)
                dl.PrimWriteVtx(ImVec2(p[i].x + offset.x, p[i].y + offset.y), uv[i], i < 2 ? colTop : colBottom);
            // Two triangles, 0-1-2 and 0-2-3, filling the six indices and four vertices reserved
            // above; PrimReserve expects exactly that many to be written.
            dl.PrimWriteIdx(base);
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
            dl.PrimWriteIdx(base);
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
        };
        // Light text gets a soft drop shadow so it reads on the sky and on bright panels.
        if (!space.world && Luminance(top) > 0.6f && pixelSize >= 14.0f) {
            // The offset is in pixels, 1.8 for a 30 pixel letter and at least 1. The shadow goes
            // in before the letter so that it lies underneath.
            const float drop = std::max(1.0f, pixelSize * 0.06f);
            const ImU32 shadow = ToImColor(glm::vec4(0.12f, 0.08f, 0.16f, 0.35f * top.a));
            emit(ImVec2(0.0f, drop), shadow, shadow);
        }
        emit(ImVec2(0.0f, 0.0f), ToImColor(top), ToImColor(bottom));
    }
}

void UiRenderer::DrawDefaultSlider(const engine::Slider& slider, const Space& space, ImDrawList& dl) {
    if (space.world) return;
    const engine::Rect r = slider.GetScreenRect();
    ImVec2 a, b;
    if (!space.Map({r.xMin(), r.yMax()}, a) || !space.Map({r.xMax(), r.yMin()}, b)) return;
    // The control's groups and the pop-in both fade it, so every part below multiplies this in.
    const float alpha = engine::CanvasGroup::EffectiveAlpha(slider.gameObject()) * space.alpha;
    const glm::vec4 tint = slider.CurrentColor();
    const bool vertical = slider.direction == engine::SliderDirection::BottomToTop ||
                          slider.direction == engine::SliderDirection::TopToBottom;
    // Counted in pixels with y down: bottom to top is the reversed one, since its value grows as y
    // falls.
    const bool reversed = slider.direction == engine::SliderDirection::RightToLeft ||
                          slider.direction == engine::SliderDirection::BottomToTop;
    const float t = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    const float thick = (vertical ? (b.x - a.x) : (b.y - a.y)) * 0.36f;
    const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    ImVec2 t0, t1, fillEnd;
    if (!vertical) {
        t0 = ImVec2(a.x, c.y - thick * 0.5f);
        t1 = ImVec2(b.x, c.y + thick * 0.5f);
        // With the box from 100 to 300 and t = 0.25 the knob is at 150, or at 250 when reversed.
        const float x = reversed ? b.x - (b.x - a.x) * t : a.x + (b.x - a.x) * t;
        fillEnd = ImVec2(x, c.y);
    } else {
        t0 = ImVec2(c.x - thick * 0.5f, a.y);
        t1 = ImVec2(c.x + thick * 0.5f, b.y);
        const float y = reversed ? b.y - (b.y - a.y) * t : a.y + (b.y - a.y) * t;
        fillEnd = ImVec2(c.x, y);
    }
    dl.AddRectFilled(t0, t1, ToImColor(glm::vec4(0.2f, 0.16f, 0.24f, 0.35f * alpha)), thick * 0.5f);
    const glm::vec4 fill = glm::vec4(1.0f, 0.72f, 0.25f, alpha) * tint;
    if (!vertical) {
        // The fill runs from the end where the value starts to the knob: to the right edge when
        // reversed, from the left edge otherwise.
        const ImVec2 f0(reversed ? fillEnd.x : t0.x, t0.y), f1(reversed ? t1.x : fillEnd.x, t1.y);
        dl.AddRectFilled(f0, f1, ToImColor(fill), thick * 0.5f);
    } else {
        const ImVec2 f0(t0.x, reversed ? fillEnd.y : t0.y), f1(t1.x, reversed ? t1.y : fillEnd.y);
        dl.AddRectFilled(f0, f1, ToImColor(fill), thick * 0.5f);
    }
    // Drawn last, so the knob hides the seam between fill and track. It is centred on the end
    // point and reaches past the track at 0 and 1.
    dl.AddCircleFilled(fillEnd, thick * 1.1f, ToImColor(glm::vec4(1.0f, 1.0f, 1.0f, alpha) * tint), 24);
    dl.AddCircle(fillEnd, thick * 1.1f, ToImColor(glm::vec4(0.2f, 0.16f, 0.24f, 0.5f * alpha)), 24, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// document UI

namespace {

// The editor's look: calm slate panels, bright accents, rounded corners.
const glm::vec4 kFieldBack{0.16f, 0.17f, 0.22f, 1.0f};
const glm::vec4 kFieldBorder{0.42f, 0.45f, 0.55f, 1.0f};
const glm::vec4 kAccent{0.98f, 0.70f, 0.22f, 1.0f};
const glm::vec4 kButton{0.30f, 0.48f, 0.78f, 1.0f};

// A disabled element loses 70 % of its colour and 45 % of its alpha, before opacity: at opacity
// 0.5 an opaque colour ends at 0.275. Callers pass true for plain backgrounds, which keep their
// colour.
glm::vec4 Faded(glm::vec4 c, float opacity, bool enabled) {
    if (!enabled) c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(Luminance(c)), 0.7f), c.a * 0.55f);
    c.a *= opacity;
    return c;
}

// Document rectangles have their origin at the top left with y down, so unlike canvas rectangles
// they need no flip.
ImVec2 Min(const engine::Rect& r) { return ImVec2(r.x, r.y); }
ImVec2 Max(const engine::Rect& r) { return ImVec2(r.x + r.width, r.y + r.height); }

}  // namespace

void UiRenderer::DrawDocuments(engine::World& world, ImDrawList& dl) {
    world.ForEachObjectOfType<engine::UIDocument>([&](engine::UIDocument& doc) {
        if (!doc.IsAttachedToPanel() || !doc.rootVisualElement()) return;
        doc.ScreenRectOf(*doc.rootVisualElement());  // fits the panel to the screen and lays it out
        engine::Panel& panel = doc.panel();
        // Compared by address with each element below to show the one held down.
        const engine::VisualElement* pressed = panel.pressedElement();
        // Shapes are drawn in panel units and then brought to screen pixels; text is drawn straight
        // at its screen size, so a scaled panel's letters stay sharp.
        const float scale = std::isfinite(doc.panelScale) && doc.panelScale > 1.0f ? doc.panelScale : 1.0f;
        // Index of the first vertex still in panel units. It starts at the list's current end, so
        // the canvases' vertices and other documents' are left alone.
        int scaledUpTo = dl.VtxBuffer.Size;
        // Scales only what was added since the last call and then moves the mark, so no vertex is
        // scaled twice and an extra call does no harm.
        auto toScreen = [&] {
            if (scale != 1.0f)
                for (int i = scaledUpTo; i < dl.VtxBuffer.Size; ++i) {
                    dl.VtxBuffer[i].pos.x *= scale;
                    dl.VtxBuffer[i].pos.y *= scale;
                }
            scaledUpTo = dl.VtxBuffer.Size;
        };
        // Text in a box: left or centred, vertically centred, in the element's colour and size.
        auto text = [&](const engine::VisualElement& e, const std::string& label, const engine::Rect& panelBox, bool centre,
                        glm::vec4 color) {
            if (label.empty() || color.a <= 0.003f) return;
            // Shapes waiting to be scaled must be done before the letters join the buffer, or the
            // two could not be told apart.
            toScreen();
            const engine::Rect box{panelBox.x * scale, panelBox.y * scale, panelBox.width * scale, panelBox.height * scale};
            std::u32string codepoints;
            const std::string t = AtlasText(label, codepoints);
            const float size = e.ResolvedFontSize() * scale;
            // The whole label uses one bake, so a single symbol missing from the largest moves all
            // of its letters to a smaller one.
            ImFont* font = FontFor(size, false, codepoints);
            // The huge width and zero wrap mean no line is broken; a label too long for its box
            // runs past it.
            const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, t.c_str());
            const float x = centre ? box.x + (box.width - extent.x) * 0.5f : box.x;
            const float y = box.y + (box.height - extent.y) * 0.5f;
            const AtlasScope atlas(dl, solid_ != nullptr, solidShader_);
            // Rounded to whole pixels, so the letters keep the sharpness of their bake.
            dl.AddText(font, size, ImVec2(std::round(x), std::round(y)), ToImColor(color), t.c_str());
            // The text is in screen pixels already; moving the mark past it keeps the next
            // toScreen from scaling it again.
            scaledUpTo = dl.VtxBuffer.Size;
        };
        for (engine::VisualElement* e : panel.ElementsInDrawOrder()) {
            toScreen();
            const float opacity = e->ResolvedOpacity();
            if (opacity <= 0.003f) continue;
            const bool enabled = e->enabledInHierarchy();
            const engine::Rect box = e->layout;
            const engine::Rect content = e->ContentRect();
            const glm::vec4 ink = Faded(e->ResolvedColor(), opacity, enabled);
            const glm::vec4 back = e->style.backgroundColor;
            const float rounding = std::min(6.0f, std::min(box.width, box.height) * 0.25f);
            const bool down = pressed == e;
            switch (e->kind()) {
                case engine::ElementKind::Container:
                    // An alpha of 0 means the style set no background.
                    if (back.a > 0.0f) dl.AddRectFilled(Min(box), Max(box), ToImColor(Faded(back, opacity, true)), rounding);
                    break;
                case engine::ElementKind::Label:
                    if (back.a > 0.0f) dl.AddRectFilled(Min(box), Max(box), ToImColor(Faded(back, opacity, true)), rounding);
                    text(*e, e->text, content, false, ink);
                    break;
                case engine::ElementKind::Button: {
                    // Buttons always have a face: without a background in the style they take
                    // kButton.
                    glm::vec4 face = back.a > 0.0f ? back : kButton;
                    if (down) face = glm::vec4(glm::vec3(face) * 0.78f, face.a);
                    dl.AddRectFilled(Min(box), Max(box), ToImColor(Faded(face, opacity, enabled)), rounding);
                    text(*e, e->text, content, true, ink);
                    break;
                }
                case engine::ElementKind::MenuItem: {
                    const auto* item = static_cast<const engine::MenuItem*>(e);
                    // Being held down wins over being selected, so a selected item still turns to
                    // the accent while pressed.
                    if (item->selected || down)
                        dl.AddRectFilled(Min(box), Max(box), ToImColor(Faded(down ? kAccent : kButton, opacity, true)), 3.0f);
                    text(*e, e->text, content, false, ink);
                    break;
                }
                case engine::ElementKind::DropdownField:
                case engine::ElementKind::EnumField:
                case engine::ElementKind::Toggle:
                case engine::ElementKind::SliderInt:
                case engine::ElementKind::TextField: {
                    if (back.a > 0.0f) dl.AddRectFilled(Min(box), Max(box), ToImColor(Faded(back, opacity, true)), rounding);
                    std::string label, value;
                    engine::Rect input = content;
                    // The field's value type decides how it is read. An enum is an int shown by
                    // its name, and a toggle has no value text, only its box.
                    if (auto* f = dynamic_cast<const engine::BaseField<std::string>*>(e)) {
                        label = f->label;
                        value = f->value();
                        input = f->InputRect();
                    } else if (auto* f = dynamic_cast<const engine::BaseField<int>*>(e)) {
                        label = f->label;
                        input = f->InputRect();
                        if (auto* en = dynamic_cast<const engine::EnumField*>(e)) value = en->valueName();
                        else value = std::to_string(f->value());
                    } else if (auto* f = dynamic_cast<const engine::BaseField<bool>*>(e)) {
                        label = f->label;
                        input = f->InputRect();
                    }
                    engine::Rect labelBox = content;
                    // The label gets what the input leaves free: with 300 of content and 180 of
                    // input, 120.
                    labelBox.width = content.width - input.width;
                    text(*e, label, labelBox, false, ink);
                    const ImU32 field = ToImColor(Faded(kFieldBack, opacity, enabled));
                    const ImU32 border = ToImColor(Faded(kFieldBorder, opacity, enabled));
                    if (e->kind() == engine::ElementKind::Toggle) {
                        const float side = std::min(input.height, input.width);
                        // The square takes the shorter side of the input, at its left edge and
                        // centred in height.
                        const engine::Rect tick{input.x, input.y + (input.height - side) * 0.5f, side, side};
                        const bool on = static_cast<const engine::Toggle*>(e)->value();
                        dl.AddRectFilled(Min(tick), Max(tick), on ? ToImColor(Faded(kAccent, opacity, enabled)) : field, 4.0f);
                        dl.AddRect(Min(tick), Max(tick), border, 4.0f, 0, 1.5f);
                        if (on) {
                            const ImVec2 pts[3] = {ImVec2(tick.x + side * 0.22f, tick.y + side * 0.52f),
                                                   ImVec2(tick.x + side * 0.42f, tick.y + side * 0.72f),
                                                   ImVec2(tick.x + side * 0.78f, tick.y + side * 0.28f)};
                            dl.AddPolyline(pts, 3, ToImColor(Faded({0.1f, 0.1f, 0.12f, 1.0f}, opacity, enabled)), 0,
                                           std::max(2.0f, side * 0.14f));
                        }
                    } else if (e->kind() == engine::ElementKind::SliderInt) {
                        const auto* slider = static_cast<const engine::SliderInt*>(e);
                        // At least 1, so a slider whose limits are equal does not divide by zero.
                        // From 0 to 10, a value of 3 gives t = 0.3.
                        const float span = static_cast<float>(std::max(1, slider->highValue() - slider->lowValue()));
                        const float t = std::clamp(static_cast<float>(slider->value() - slider->lowValue()) / span, 0.0f, 1.0f);
                        const float cy = input.y + input.height * 0.5f;
                        const float thick = std::max(4.0f, input.height * 0.25f);
                        const float x = input.x + input.width * t;
                        dl.AddRectFilled(ImVec2(input.x, cy - thick * 0.5f), ImVec2(input.x + input.width, cy + thick * 0.5f), field,
                                         thick * 0.5f);
                        dl.AddRectFilled(ImVec2(input.x, cy - thick * 0.5f), ImVec2(x, cy + thick * 0.5f),
                                         ToImColor(Faded(kAccent, opacity, enabled)), thick * 0.5f);
                        dl.AddCircleFilled(ImVec2(x, cy), thick * 1.2f, ToImColor(Faded({1, 1, 1, 1}, opacity, enabled)), 16);
                        engine::Rect valueBox = input;
                        // The number is lifted by 55 % of the input's height, to stand above the
                        // track and not under the knob.
                        valueBox.y -= input.height * 0.55f;
                        text(*e, value, valueBox, true, ink);
                    } else {
                        dl.AddRectFilled(Min(input), Max(input), field, 4.0f);
                        dl.AddRect(Min(input), Max(input), border, 4.0f, 0, 1.0f);
                        engine::Rect valueBox = input;
                        valueBox.x += 6.0f;
                        // Narrowed by as much as it was moved, so the box still ends at the
                        // input's right edge.
                        valueBox.width -= 6.0f;
                        text(*e, value, valueBox, false, ink);
                        // The arrow marks fields that open a list; a text field is typed into and
                        // has none. Its half width is 22 % of the height up to 6: 4.4 for a height
                        // of 20.
                        if (e->kind() != engine::ElementKind::TextField) {
                            const float a = std::min(input.height * 0.22f, 6.0f);
                            const ImVec2 c(input.x + input.width - a * 2.2f, input.y + input.height * 0.5f);
                            dl.AddTriangleFilled(ImVec2(c.x - a, c.y - a * 0.5f), ImVec2(c.x + a, c.y - a * 0.5f),
                                                 ImVec2(c.x, c.y + a * 0.6f), ToImColor(ink));
                        }
                    }
                    break;
                }
            }
        }
        // The last element's shapes are still in panel units here, and the next document's mark
        // would start after them.
        toScreen();
    });
}

}  // namespace platform
