/*
 * Measures text in pixels from a TrueType file and converts between UTF-8 and code points. The
 * constructor maps the file and reads its line metrics; if a step fails, loaded_ stays false and
 * the queries answer from fixed fractions of the size. Otherwise glyph and kerning data are read
 * on demand, cached in font units and multiplied by Scale. MeasureText decodes its text, adds up
 * advances and kerning, and caches the result.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"

// The one copy of the rasterizer's metrics code in the engine; static so it cannot clash with a copy
// linked in elsewhere.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine {

namespace {

// Fallback metrics, as fractions of the pixel size.
constexpr float kFallbackAdvance = 0.6f;
// Ascent 0.8 less descent -0.2 makes 1, so a fallback line is as tall as the pixel size.
constexpr float kFallbackAscent = 0.8f;
constexpr float kFallbackDescent = -0.2f;
constexpr std::uintmax_t kMaxFontBytes = 64u * 1024u * 1024u;
constexpr size_t kMaxMeasured = 4096;

}  // namespace

struct Font::Impl {
    MappedFile file;  // stb_truetype reads the tables in place for as long as the font lives
    stbtt_fontinfo info{};
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
    if (!Files::Exists(path)) {
        Log::Warning("Font: cannot open font file " + path + "; using fallback metrics");
        return;
    }
    impl_->file = MappedFile(path, kMaxFontBytes);
    if (impl_->file.empty()) {
        Log::Warning("Font: font file " + path + " is empty, unreadable or too large; using fallback metrics");
        return;
    }
    // Shorter than a font's table directory: nothing stb_truetype could read safely.
    const int offset = impl_->file.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(impl_->file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->file.data(), offset)) {
        Log::Warning("Font: " + path + " is not a TrueType font; using fallback metrics");
        // Lets go of the mapping, since the metric queries do not touch it while loaded_ is false.
        impl_->file = MappedFile();
        return;
    }
    stbtt_GetFontVMetrics(&impl_->info, &ascent_, &descent_, &lineGap_);
    // Scale divides by this difference, so a zero or negative height must leave the font on
    // fallback metrics.
    loaded_ = ascent_ - descent_ > 0;
    if (!loaded_) Log::Warning("Font: " + path + " has no usable line metrics; using fallback metrics");
}

Font::~Font() = default;

// The span looks into the mapped file, so it must not outlive the font. It is empty for a fallback
// font.
std::span<const unsigned char> Font::FileBytes() const {
    if (!loaded_) return {};
    return {impl_->file.data(), impl_->file.size()};
}

// Both fonts are loaded on the first call, whichever one is asked for.
const Font& Font::Default(bool bold) {
    static const Font regular(kDefaultPath);
    static const Font heavy(kDefaultBoldPath);
    return bold ? heavy : regular;
}

// Gives pixels per font unit, so that ascent to descent spans the size: with ascent 1900, descent
// -500 and size 24 it is 24 / 2400 = 0.01.
float Font::Scale(float size) const {
    return loaded_ ? size / static_cast<float>(ascent_ - descent_) : 0.0f;
}

float Font::Ascent(float size) const { return loaded_ ? ascent_ * Scale(size) : kFallbackAscent * size; }
float Font::Descent(float size) const { return loaded_ ? descent_ * Scale(size) : kFallbackDescent * size; }
float Font::LineGap(float size) const { return loaded_ ? lineGap_ * Scale(size) : 0.0f; }
float Font::LineHeight(float size) const { return Ascent(size) - Descent(size) + LineGap(size); }

// Needs a loaded font, so callers test loaded_ first. A code point the font lacks gets index 0,
// the missing glyph, and is cached like the others.
const Font::Glyph& Font::GlyphOf(char32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    g.index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
    int lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, g.index, &g.advance, &lsb);
    g.empty = stbtt_IsGlyphEmpty(&impl_->info, g.index) != 0 ||
              !stbtt_GetGlyphBox(&impl_->info, g.index, &g.x0, &g.y0, &g.x1, &g.y1);
    return glyphs_.emplace(codepoint, g).first->second;
}

float Font::Advance(char32_t codepoint, float size) const {
    if (!loaded_) return kFallbackAdvance * size;
    return GlyphOf(codepoint).advance * Scale(size);
}

float Font::Kerning(char32_t left, char32_t right, float size) const {
    if (!loaded_) return 0.0f;
    // With left in the upper 32 bits the order of the pair counts, so "AV" and "VA" have separate
    // entries. The stored value is in font units and serves every size.
    const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
    auto it = kerning_.find(key);
    if (it == kerning_.end()) {
        const int k = stbtt_GetGlyphKernAdvance(&impl_->info, GlyphOf(left).index, GlyphOf(right).index);
        it = kerning_.emplace(key, k).first;
    }
    return it->second * Scale(size);
}

GlyphBox Font::GlyphBounds(char32_t codepoint, float size) const {
    if (IsBlankCodepoint(codepoint)) return {};
    // At size 20 the fallback box runs from 1 to 11 across and from 0 to 14 up, within an advance
    // of 12.
    if (!loaded_) return {0.05f * size, 0.0f, (kFallbackAdvance - 0.05f) * size, 0.7f * size};
    const Glyph& g = GlyphOf(codepoint);
    if (g.empty) return {};
    const float s = Scale(size);
    return {g.x0 * s, g.y0 * s, g.x1 * s, g.y1 * s};
}

bool Font::HasGlyph(char32_t codepoint) const {
    if (!loaded_) return !IsBlankCodepoint(codepoint);
    return GlyphOf(codepoint).index != 0;
}

bool Font::IsVisible(char32_t codepoint) const {
    if (IsBlankCodepoint(codepoint)) return false;
    if (!loaded_) return true;
    return !GlyphOf(codepoint).empty;
}

glm::vec2 Font::MeasureText(std::string_view utf8, float size) const {
    if (utf8.empty()) return {0.0f, 0.0f};
    // The key is the raw bytes of the size followed by the text, so one text at two sizes has two
    // entries.
    std::string key(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(utf8);
    if (auto it = measured_.find(key); it != measured_.end()) return it->second;
    // Empties the whole cache once it holds 4096 results, which bounds memory when texts keep
    // changing.
    if (measured_.size() >= kMaxMeasured) measured_.clear();

    const std::u32string text = DecodeUtf8(utf8);
    float widest = 0.0f;
    float pen = 0.0f;
    int lines = 1;
    // Zero means no character precedes on this line, so kerning does not reach across a newline. A
    // trailing newline still adds a line. In a fallback font of size 10, "ab\nc" measures 12 wide
    // and 20 tall.
    char32_t previous = 0;
    for (char32_t c : text) {
        if (c == U'\n') {
            widest = std::max(widest, pen);
            pen = 0.0f;
            previous = 0;
            ++lines;
            continue;
        }
        if (previous) pen += Kerning(previous, c, size);
        pen += Advance(c, size);
        previous = c;
    }
    widest = std::max(widest, pen);
    const glm::vec2 result{widest, static_cast<float>(lines) * LineHeight(size)};
    measured_.emplace(std::move(key), result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            length = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            cp = b0 & 0x07;
        }
        bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are as broken as a stray byte.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Steps over one byte, not the whole sequence, so a good character right after it
            // survives: C3 41 gives U+FFFD and then A.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

// Surrogates and values past U+10FFFF become U+FFFD. The lead byte carries the top bits and each
// later byte six more: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

// Covers control characters, spaces, the zero-width space and the byte order mark. GlyphBounds and
// IsVisible ask this before the font, so these count as blank whatever glyph the font has.
bool IsBlankCodepoint(char32_t c) {
    return c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

}  // namespace engine
