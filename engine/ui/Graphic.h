// Canvas UI graphics: Graphic (base), Image and Text. The engine lays them out; the sdl backend only
// reads the draw data below and paints it.
//
// Draw data, for the backend (all in screen pixels, origin bottom-left, for screen-space canvases;
// in the canvas's local units for world-space canvases, see Canvas.h):
//  - Graphic::GetScreenRect()  the graphic's rectangle
//  - Graphic::DrawColor()      color × the tint of a Button or Slider that targets it, with the alpha
//                              of every CanvasGroup up the chain multiplied in
//  - Image::GetDrawRect()      the visible part (a Filled image shows fillAmount of its rect)
//  - Text::GetCharacterQuads() one quad per visible character, laid out from the font's real
//                              metrics, each with its own rect, pen point, pixel size and colours;
//                              a font atlas that places text by its line top wants the top at
//                              penPosition.y + Font::Default(bold).Ascent(fontSize)
// Draw order: Canvas::SortedCanvases, then Canvas::ObjectsInDrawOrder, then each object's graphics in
// component order. Only graphics that are active and enabled (IsDrawn) are painted.
//
// Text layout: the text is split into lines at '\n' and, with wrap on, at blanks so that no line is
// wider than the rect (a word wider than the rect is broken between characters). Lines are LineHeight
// × lineSpacing apart, the block is placed in the rect by alignment, each line by its own width
// (trailing blanks not counted). Text may overflow its rect; nothing is clipped.
// Characters are the code points of the text (blanks and line breaks included), so index i of
// GetCharacterInfo, SetCharacterScale and friends is the i-th code point; only visible characters
// (those that draw ink) get a quad. Per-character scale, offset and colour stay until the text
// changes (a new text is a new mesh: they are all reset) or ClearCharacterTransforms.
// The layout is computed on every call, from the current text, rect and font, so it is never stale.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Rect.h"

namespace engine {

class Selectable;

class Graphic : public Component {
public:
    ENGINE_TYPE(Graphic)

    glm::vec4 color{1.0f};
    bool raycastTarget = true;  // blocks clicks to what lies under it

    Canvas* canvas() const { return CanvasOf(gameObject()); }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    Rect GetScreenRect() const { return RectTransform::ScreenRectOf(gameObject()); }

    // Active, enabled and on an active, enabled canvas.
    bool IsDrawn() const;
    float EffectiveAlpha() const { return CanvasGroup::EffectiveAlpha(gameObject()); }
    // The state colour of the Button or Slider whose targetGraphic this is; white otherwise.
    glm::vec4 TintColor() const;
    glm::vec4 DrawColor() const;

private:
    friend class Selectable;
    Ref<Selectable> tintSource_;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
public:
    ENGINE_TYPE(Image)

    std::string sprite;                        // a name the backend knows; empty = plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;                        // 0: fills from the left (bottom), 1: from the right (top)
    float fillAmount = 1.0f;                   // 0..1, Filled only

    Rect GetDrawRect() const;
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// One character of the laid-out text, before its own scale, offset and colour.
struct CharacterInfo {
    char32_t codepoint = 0;
    bool isVisible = false;      // draws ink: blanks, line breaks and empty glyphs do not
    int line = 0;
    Rect rect;                   // ink box on screen (empty, at the pen point, for blanks)
    glm::vec2 penPosition{0.0f}; // glyph origin on the baseline, on screen
    float advance = 0.0f;        // pen step, screen pixels
};

// What the backend draws for one visible character.
struct CharacterQuad {
    int index = 0;               // into the characters of the text
    char32_t codepoint = 0;
    Rect rect;                   // ink box on screen, after the character's scale and offset
    glm::vec2 penPosition{0.0f}; // glyph origin on the baseline, after scale and offset
    float fontSize = 0.0f;       // pixel size to draw the glyph at: text size × canvas/object scale × own scale
    float scale = 1.0f;          // the character's own scale
    bool bold = false;
    glm::vec4 color{1.0f};       // top edge colour, opacity applied
    glm::vec4 bottomColor{1.0f}; // bottom edge colour (differs only with a vertex gradient)
};

class Text : public Graphic {
public:
    ENGINE_TYPE(Text)

    float fontSize = 14.0f;      // pixel size in the text's local units (see Font.h)
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false;
    float lineSpacing = 1.0f;
    // With the gradient on, the top corners take color × gradientTop and the bottom ones color × gradientBottom.
    bool enableVertexGradient = false;
    glm::vec4 gradientTop{1.0f};
    glm::vec4 gradientBottom{1.0f};

    const std::string& text() const { return text_; }
    void SetText(std::string text);  // a different text resets the per-character transforms

    const Font& font() const { return Font::Default(bold); }
    int characterCount() const;
    std::vector<CharacterInfo> GetCharacterInfo() const;
    bool IsCharacterVisible(int index) const;
    std::vector<CharacterQuad> GetCharacterQuads() const;

    // Per-character extras: scale around the character's own centre, offset in the text's local
    // units, colour in place of `color`. An index outside the text is ignored.
    void SetCharacterScale(int index, float scale);
    void SetCharacterOffset(int index, glm::vec2 offset);
    void SetCharacterColor(int index, glm::vec4 color);
    float characterScale(int index) const;
    void ClearCharacterTransforms();

    // Size the text needs without wrapping, in its local units.
    float preferredWidth() const;
    float preferredHeight() const;

private:
    struct Extra {
        float scale = 1.0f;
        glm::vec2 offset{0.0f};
        bool hasColor = false;
        glm::vec4 color{1.0f};
    };
    struct Laid {
        char32_t codepoint = 0;
        bool visible = false;
        int line = 0;
        glm::vec2 pen{0.0f};  // local units
        float advance = 0.0f;
        GlyphBox box;         // relative to pen
    };
    std::vector<Laid> Layout(glm::mat4& toSpace) const;
    Extra* ExtraAt(int index);

    std::string text_;
    std::vector<Extra> extras_;
};

}  // namespace engine
