/*
 * Works out what a canvas graphic shows: whether it is drawn, its final colour, the part of a
 * filled image in view and the place of each character of a text. Text goes through Layout, which
 * works in the text's local units and also hands back the matrix to canvas space; GetCharacterInfo
 * and GetCharacterQuads run it afresh and map its result. Per-character extras sit beside the
 * string, indexed by code point, and join in only when quads are built, so scaling or moving one
 * character never shifts its neighbours.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Selectable.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Graphic

bool Graphic::IsDrawn() const {
    if (!isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    return c && c->isActiveAndEnabled();
}

// The link is checked from both ends: tintSource_ stays set when a Selectable is pointed at
// another graphic, so a source that no longer targets this one gives white. A disabled source
// gives white too; its disabledColor shows only while it is enabled but not interactable.
glm::vec4 Graphic::TintColor() const {
    const Selectable* source = tintSource_.get();
    if (!source || source->targetGraphic.get() != this || !source->isActiveAndEnabled()) return glm::vec4(1.0f);
    return source->CurrentColor();
}

glm::vec4 Graphic::DrawColor() const {
    glm::vec4 c = color * TintColor();
    c.a *= EffectiveAlpha();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Image

Rect Image::GetDrawRect() const {
    Rect r = GetScreenRect();
    if (type != ImageType::Filled) return r;
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) {
        const float w = r.width * fill;
        // Must run before r.width is overwritten, so that the right edge stays put: width 200 at
        // fill 0.25 gives w = 50 and moves x by 150.
        if (fillOrigin == 1) r.x += r.width - w;
        r.width = w;
    } else {
        const float h = r.height * fill;
        if (fillOrigin == 1) r.y += r.height - h;
        r.height = h;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Text

void Text::SetText(std::string text) {
    // Setting an equal string keeps the per-character extras, so repeating the call does not wipe
    // a running effect.
    if (text == text_) return;
    text_ = std::move(text);
    extras_.clear();
}

int Text::characterCount() const { return static_cast<int>(DecodeUtf8(text_).size()); }

std::vector<Text::Laid> Text::Layout(glm::mat4& toSpace) const {
    const Rect area = RectTransform::LocalRectOf(gameObject());
    toSpace = RectTransform::LocalToCanvasSpace(gameObject());
    const Font& f = font();
    const float size = std::max(0.0f, fontSize);
    const std::u32string chars = DecodeUtf8(text_);
    const size_t n = chars.size();

    // One entry per code point, blanks and '\n' included, so an index here is the same index that
    // extras_ and the public methods use.
    std::vector<Laid> out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i].codepoint = chars[i];
        out[i].visible = f.IsVisible(chars[i]);
    }

    // Pen step of character i. Kerning with its left neighbour counts only when both are on the
    // same line, so the result depends on where the line starts.
    auto stepOf = [&](size_t i, size_t lineStart) {
        const char32_t c = chars[i];
        float step = f.Advance(c, size);
        if (i > lineStart) step += f.Kerning(chars[i - 1], c, size);
        return step;
    };

    // Line breaking: [begin, end) ranges, each line's break character (if any) kept at its end.
    struct Line {
        size_t begin, end;
    };
    std::vector<Line> lines;
    // A rect without width turns wrapping off; otherwise nearly every character would land on a
    // line of its own.
    const bool wrapping = wrap && area.width > 0.0f;
    size_t paragraph = 0;
    // The bound is <= n so that empty text still gives one line {0, 0} and a final '\n' gives an
    // empty last line. lines is therefore never empty, which lines.size() - 1 below relies on.
    while (paragraph <= n) {
        size_t paraEnd = paragraph;
        while (paraEnd < n && chars[paraEnd] != U'\n') ++paraEnd;
        const size_t afterBreak = paraEnd < n ? paraEnd + 1 : paraEnd;  // the '\n' rides on its line
        size_t lineStart = paragraph;
        if (wrapping) {
            float x = 0.0f;
            size_t lastBlank = SIZE_MAX;
            for (size_t i = paragraph; i < paraEnd; ++i) {
                const bool blank = IsBlankCodepoint(chars[i]);
                float step = stepOf(i, lineStart);
                // Blanks may hang past the edge without causing a break, and i > lineStart leaves
                // at least one character on each line. With width 50 and steps of 10, "aaa bbb"
                // overflows at the second b (index 5) and breaks after the blank, giving lines
                // that start at 0 and 4.
                if (!blank && i > lineStart && x + step > area.width) {
                    const size_t next = (lastBlank != SIZE_MAX && lastBlank >= lineStart) ? lastBlank + 1 : i;
                    lines.push_back({lineStart, next});
                    lineStart = next;
                    lastBlank = SIZE_MAX;
                    x = 0.0f;
                    // The characters from the new line start up to i have moved down, so their
                    // width is summed again; the first of them no longer has kerning.
                    for (size_t k = lineStart; k < i; ++k) x += stepOf(k, lineStart);
                    step = stepOf(i, lineStart);
                }
                if (blank) lastBlank = i;
                x += step;
            }
        }
        lines.push_back({lineStart, afterBreak});
        if (paraEnd >= n) break;
        paragraph = paraEnd + 1;
    }

    // Vertical placement of the block.
    const float lineHeight = f.LineHeight(size) * lineSpacing;
    // lineSpacing stretches only the distance between baselines; the block counts one plain line
    // height for the last line, as preferredHeight does.
    const float blockHeight = static_cast<float>(lines.size() - 1) * lineHeight + f.LineHeight(size);
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, so column 2 and row 1.
    const int anchor = static_cast<int>(alignment);
    const int column = anchor % 3;  // 0 left, 1 centre, 2 right
    const int row = anchor / 3;     // 0 upper, 1 middle, 2 lower
    float top = area.yMax();
    if (row == 1) top = area.center().y + blockHeight * 0.5f;
    if (row == 2) top = area.yMin() + blockHeight;
    const float firstBaseline = top - f.LineGap(size) * 0.5f - f.Ascent(size);

    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // Pens are first measured from the line's own start, because x0 for centred and
        // right-aligned lines needs the finished width; the second loop then shifts them into the
        // rect.
        float pen = 0.0f;
        float width = 0.0f;
        for (size_t i = line.begin; i < line.end; ++i) {
            out[i].pen = {pen, 0.0f};
            out[i].advance = chars[i] == U'\n' ? 0.0f : f.Advance(chars[i], size);
            if (i > line.begin) out[i].pen.x += f.Kerning(chars[i - 1], chars[i], size);
            pen = out[i].pen.x + out[i].advance;
            if (!IsBlankCodepoint(chars[i])) width = pen;  // trailing blanks do not count
        }
        float x0 = area.xMin();
        if (column == 1) x0 = area.center().x - width * 0.5f;
        if (column == 2) x0 = area.xMax() - width;
        const float baseline = firstBaseline - static_cast<float>(li) * lineHeight;
        for (size_t i = line.begin; i < line.end; ++i) {
            out[i].line = static_cast<int>(li);
            out[i].pen += glm::vec2(x0, baseline);
            out[i].box = out[i].visible ? f.GlyphBounds(chars[i], size) : GlyphBox{};
            // A glyph can pass IsVisible and still have no box at this size, for example at font
            // size 0; it then gets no quad.
            if (out[i].box.Empty()) out[i].visible = false;
        }
    }
    return out;
}

namespace {

// w = 1 applies the matrix's translation to a point; VerticalScale passes w = 0 to measure a
// direction without it.
glm::vec2 MapPoint(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }

// How many screen pixels one local unit is, along y (the size a glyph is drawn at).
float VerticalScale(const glm::mat4& m) { return glm::length(glm::vec2(m * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f))); }

Rect BoxRect(const GlyphBox& b, glm::vec2 pen) { return {pen.x + b.x0, pen.y + b.y0, b.x1 - b.x0, b.y1 - b.y0}; }

}  // namespace

std::vector<CharacterInfo> Text::GetCharacterInfo() const {
    glm::mat4 m;
    const std::vector<Laid> laid = Layout(m);
    const float scale = VerticalScale(m);
    std::vector<CharacterInfo> out;
    out.reserve(laid.size());
    for (const Laid& l : laid) {
        CharacterInfo info;
        info.codepoint = l.codepoint;
        info.isVisible = l.visible;
        info.line = l.line;
        info.penPosition = MapPoint(m, l.pen);
        info.rect = l.visible ? RectTransform::MapRect(m, BoxRect(l.box, l.pen)) : Rect{info.penPosition.x, info.penPosition.y, 0, 0};
        info.advance = l.advance * scale;
        out.push_back(info);
    }
    return out;
}

// Repeats Layout's two visibility tests for one character without laying out the text.
bool Text::IsCharacterVisible(int index) const {
    const std::u32string chars = DecodeUtf8(text_);
    if (index < 0 || static_cast<size_t>(index) >= chars.size()) return false;
    const char32_t c = chars[static_cast<size_t>(index)];
    return font().IsVisible(c) && !font().GlyphBounds(c, std::max(0.0f, fontSize)).Empty();
}

std::vector<CharacterQuad> Text::GetCharacterQuads() const {
    glm::mat4 m;
    const std::vector<Laid> laid = Layout(m);
    const float pixelScale = VerticalScale(m);
    // DrawColor is not used here because it already holds the group alpha, which is multiplied in
    // once below, for characters with their own colour too. Such a colour replaces both `color`
    // and the tint.
    const glm::vec4 base = color * TintColor();
    const float alpha = EffectiveAlpha();
    std::vector<CharacterQuad> out;
    for (size_t i = 0; i < laid.size(); ++i) {
        const Laid& l = laid[i];
        if (!l.visible) continue;
        // extras_ is empty until a setter is first used, so characters beyond its end take the
        // defaults.
        const Extra extra = i < extras_.size() ? extras_[i] : Extra{};
        const Rect box = BoxRect(l.box, l.pen);
        const glm::vec2 centre = box.center();
        const float s = extra.scale;
        // Scales about the ink box's centre in local units, before mapping: a box from 8 to 12 at
        // scale 2 becomes 6 to 14. The offset thus grows with the canvas scale.
        const Rect scaled = Rect::FromMinMax(centre + (box.min() - centre) * s + extra.offset,
                                             centre + (box.max() - centre) * s + extra.offset);
        CharacterQuad q;
        q.index = static_cast<int>(i);
        q.codepoint = l.codepoint;
        q.rect = RectTransform::MapRect(m, scaled);
        // The pen goes through the same scale and offset as the box, which keeps the glyph origin
        // in line with its quad.
        q.penPosition = MapPoint(m, centre + (l.pen - centre) * s + extra.offset);
        q.scale = s;
        q.fontSize = std::max(0.0f, fontSize) * pixelScale * std::abs(s);
        q.bold = bold;
        const glm::vec4 c = extra.hasColor ? extra.color : base;
        q.color = enableVertexGradient ? c * gradientTop : c;
        q.bottomColor = enableVertexGradient ? c * gradientBottom : c;
        q.color.a *= alpha;
        q.bottomColor.a *= alpha;
        out.push_back(q);
    }
    return out;
}

// Grows extras_ to the full character count on first use. The pointer holds only until extras_ is
// next resized or cleared, so callers use it at once.
Text::Extra* Text::ExtraAt(int index) {
    const int count = characterCount();
    if (index < 0 || index >= count) return nullptr;
    if (extras_.size() < static_cast<size_t>(count)) extras_.resize(static_cast<size_t>(count));
    return &extras_[static_cast<size_t>(index)];
}

void Text::SetCharacterScale(int index, float scale) {
    if (Extra* e = ExtraAt(index)) e->scale = scale;
}

void Text::SetCharacterOffset(int index, glm::vec2 offset) {
    if (Extra* e = ExtraAt(index)) e->offset = offset;
}

void Text::SetCharacterColor(int index, glm::vec4 c) {
    if (Extra* e = ExtraAt(index)) {
        e->hasColor = true;
        e->color = c;
    }
}

float Text::characterScale(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= extras_.size()) return 1.0f;
    return extras_[static_cast<size_t>(index)].scale;
}

void Text::ClearCharacterTransforms() { extras_.clear(); }

float Text::preferredWidth() const { return font().MeasureText(text_, std::max(0.0f, fontSize)).x; }

// Counting bytes is enough, since '\n' never occurs inside a multi-byte UTF-8 sequence. For "a\nb"
// with line height 10 and spacing 1.5 this gives 1 × 15 + 10 = 25.
float Text::preferredHeight() const {
    if (text_.empty()) return 0.0f;
    const float size = std::max(0.0f, fontSize);
    const float lines = static_cast<float>(std::count(text_.begin(), text_.end(), '\n') + 1);
    return (lines - 1.0f) * font().LineHeight(size) * lineSpacing + font().LineHeight(size);
}

}  // namespace engine
