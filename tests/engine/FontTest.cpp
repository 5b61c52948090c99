// Font metrics from the real font files, the fallback when a file is unusable, and UTF-8 decoding.
#include "engine/ui/Font.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Measures text through Font and checks the answers, first on the two shared default fonts, then
// on a Font built from an unusable file, and last on the UTF-8 helpers alone. The default-font
// tests compare measurements with each other instead of with fixed pixel values, so they don't
// depend on one exact font, but they do need one that loads and kerns A with V. The fallback tests
// can pin numbers, because there the advance is the same for each character.
TEST(FontTest, DefaultFontsComeFromTheSystemFolderWithRealMetrics) {
    const Font& regular = Font::Default();
    const Font& bold = Font::Default(true);
    // Stops the test here if loading failed, since the comparisons below would then be judging the
    // fallback metrics.
    ASSERT_TRUE(regular.IsLoaded());
    ASSERT_TRUE(bold.IsLoaded());
    EXPECT_EQ(&regular, &Font::Default());  // loaded once
    EXPECT_NE(&regular, &bold);

    // A size is a pixel height: ascent to descent spans it.
    EXPECT_NEAR(regular.Ascent(20) - regular.Descent(20), 20.0f, 1e-3f);
    EXPECT_GT(regular.Ascent(20), 0.0f);
    // Descent is negative, measured down from the baseline, which is why the height above is a
    // subtraction.
    EXPECT_LT(regular.Descent(20), 0.0f);
    EXPECT_GE(regular.LineHeight(20), 20.0f);

    // Proportional, not the fallback's fixed advance; metrics scale with the size.
    EXPECT_GT(regular.Advance(U'W', 20), 2.0f * regular.Advance(U'i', 20));
    EXPECT_NEAR(regular.Advance(U'W', 40), 2.0f * regular.Advance(U'W', 20), 1e-3f);
    EXPECT_GT(bold.MeasureText("Quarry", 20).x, regular.MeasureText("Quarry", 20).x);

    const GlyphBox w = regular.GlyphBounds(U'W', 20);
    EXPECT_GT(w.x1 - w.x0, regular.GlyphBounds(U'i', 20).x1 - regular.GlyphBounds(U'i', 20).x0);
    EXPECT_TRUE(regular.GlyphBounds(U' ', 20).Empty());
    EXPECT_FALSE(regular.IsVisible(U' '));
    EXPECT_TRUE(regular.IsVisible(U'é'));
}

TEST(FontTest, MeasureTextAddsKerningAndStacksLines) {
    const Font& f = Font::Default();
    const float kern = f.Kerning(U'A', U'V', 30);
    EXPECT_LT(kern, 0.0f) << "the pair A V is kerned in the default font";
    // Kerning comes on top of the two advances; being negative, it pulls the pair closer together.
    EXPECT_NEAR(f.MeasureText("AV", 30).x, f.Advance(U'A', 30) + f.Advance(U'V', 30) + kern, 1e-3f);

    // The width is that of the widest line, not the sum, and each line adds one LineHeight.
    const glm::vec2 two = f.MeasureText("ab\nabcd", 16);
    EXPECT_NEAR(two.x, f.MeasureText("abcd", 16).x, 1e-3f);
    EXPECT_NEAR(two.y, 2.0f * f.LineHeight(16), 1e-3f);
    EXPECT_EQ(f.MeasureText("", 16), glm::vec2(0.0f));
    // One code point, one advance, however many bytes it takes.
    EXPECT_NEAR(f.MeasureText("\xC3\xA9", 16).x, f.Advance(U'\u00E9', 16), 1e-3f);
}

class UnusableFontTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnusableFontTest, WarnsOnceAndFallsBackToFixedAdvances) {
    const fs::path path = fs::temp_directory_path() / ("ql-font-" + std::to_string(::getpid()) + ".ttf");
    const std::string contents = GetParam();
    if (contents != "missing") std::ofstream(path, std::ios::binary) << (contents == "empty" ? "" : contents);

    // The capture has to be in place before the constructor runs, because that is where the
    // warning is logged.
    ScopedLogCapture log;
    Font font(path.string());
    EXPECT_FALSE(font.IsLoaded());
    ASSERT_EQ(log->Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log->ContainsSubstring(path.string()));
    // Three characters at size 10 give 18 pixels: 6 each, or 0.6 of the size.
    EXPECT_NEAR(font.MeasureText("abc", 10).x, 18.0f, 1e-4f);
    EXPECT_NEAR(font.Advance(U'W', 10), font.Advance(U'i', 10), 1e-6f);
    EXPECT_FLOAT_EQ(font.Kerning(U'A', U'V', 10), 0.0f);
    EXPECT_GT(font.LineHeight(10), 0.0f);
    EXPECT_FALSE(font.GlyphBounds(U'a', 10).Empty());
    EXPECT_TRUE(font.GlyphBounds(U' ', 10).Empty());
    std::error_code ec;
    fs::remove(path, ec);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, UnusableFontTest, ::testing::Values("missing", "empty", "this is not a font file"));

TEST(FontTest, Utf8DecodingReplacesEachBrokenByte) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"A\xC3\xA9", U"A\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},                      // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"a\xFFz", U"a\uFFFDz"},
        {"\xE2\x82" "A", U"\uFFFD\uFFFDA"},         // continuation missing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.bytes;
        // The round trip starts from the expected text, as broken bytes can't be recovered once
        // replaced; U+FFFD itself encodes and decodes like any other character.
        EXPECT_EQ(DecodeUtf8(EncodeUtf8(c.expected)), c.expected);
    }
}

}  // namespace
}  // namespace engine
