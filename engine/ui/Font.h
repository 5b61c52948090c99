// Font: glyph metrics of a TrueType font, for laying out canvas texts and measuring document labels.
//
// Contract:
//  - Sizes are pixel heights: at size s the font's ascent minus descent spans s pixels (the same rule
//    the sdl backend's font atlas uses, so a drawn glyph sits where its quad says).
//  - Vertical metrics are in pixels with y up from the baseline: Ascent > 0, Descent < 0.
//  - A font file that is missing or unreadable gives one warning naming the file; the font then
//    answers with fallback metrics (every advance 0.6 × size, ascent 0.8 × size, descent −0.2 × size,
//    no kerning) so layouts still work and nothing crashes. IsLoaded() tells which one you have.
//  - Default(bold) is the shared DejaVu Sans (or Sans Bold) from the system font folder, loaded once.
//  - Text arrives as UTF-8; DecodeUtf8 turns it into code points (a broken byte becomes U+FFFD).
// Callers: Text (canvas UI), the document UI layout, the sdl backend.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

namespace engine {

// A glyph's ink box relative to its pen position on the baseline, in pixels, y up.
struct GlyphBox {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class Font {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit Font(const std::string& path);  // warns once and falls back when the file is unusable
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static const Font& Default(bool bold = false);

    bool IsLoaded() const { return loaded_; }
    // The font file itself, for a backend that bakes glyphs of the same font (empty when not loaded).
    std::span<const unsigned char> FileBytes() const;
    const std::string& path() const { return path_; }

    float Ascent(float size) const;      // above the baseline, > 0
    float Descent(float size) const;     // below the baseline, < 0
    float LineGap(float size) const;     // extra space the font asks for between lines
    float LineHeight(float size) const;  // Ascent − Descent + LineGap: baseline to baseline

    float Advance(char32_t codepoint, float size) const;                  // pen step after the glyph
    float Kerning(char32_t left, char32_t right, float size) const;       // added between the pair
    GlyphBox GlyphBounds(char32_t codepoint, float size) const;           // empty for blanks
    bool HasGlyph(char32_t codepoint) const;                              // not the missing-glyph box
    bool IsVisible(char32_t codepoint) const;                             // draws any ink

    // Width of the widest line (kerning included) and height of all lines (LineHeight each);
    // '\n' starts a new line. An empty text is 0 × 0.
    glm::vec2 MeasureText(std::string_view utf8, float size) const;

private:
    struct Glyph {
        int index = 0;
        int advance = 0;  // font units
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty = true;
    };
    const Glyph& GlyphOf(char32_t codepoint) const;
    float Scale(float size) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    bool loaded_ = false;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;  // font units
    mutable std::unordered_map<char32_t, Glyph> glyphs_;
    mutable std::unordered_map<std::uint64_t, int> kerning_;
    mutable std::unordered_map<std::string, glm::vec2> measured_;  // layouts measure the same labels every frame
};

// UTF-8 to code points; a malformed sequence gives one U+FFFD per bad byte.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codepoint);
std::string EncodeUtf8(std::u32string_view text);

// Blanks and control characters draw nothing in any font.
bool IsBlankCodepoint(char32_t codepoint);

}  // namespace engine
