// The UI's glyph atlas without a window: the symbols past Latin-1 keep their own glyphs once each
// bake's glyph index is made small, and title-sized letters beyond ASCII come from a smaller bake.
#include <gtest/gtest.h>

#include <imgui.h>

#include <set>
#include <string>
#include <utility>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "platform/sdl/AnimationBook.h"
#include "platform/sdl/UiRenderer.h"

namespace {

// The atlas boxes of the glyph quads one text draws (the UI's shapes read no atlas box here).
std::set<std::pair<float, float>> GlyphBoxes(platform::UiRenderer& ui, const std::string& text, bool bold,
                                              float size = 40.0f) {
    engine::World world;
    world.SetScreenSize(540, 960);
    engine::GameObject* canvas = world.CreateObject("HUD");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* label = world.CreateObject("Label", canvas);
    label->AddComponent<engine::RectTransform>()->Stretch();
    auto* t = label->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = size;
    t->bold = bold;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(540, 960);
    ImGui::NewFrame();
    platform::AnimationBook animations;
    ui.Draw(world, animations, 540, 960);
    std::set<std::pair<float, float>> boxes;
    for (const ImDrawVert& v : ImGui::GetBackgroundDrawList()->VtxBuffer)
        if (v.uv.x != 0.0f || v.uv.y != 0.0f) boxes.insert({v.uv.x, v.uv.y});
    ImGui::EndFrame();
    return boxes;
}

TEST(UiGlyphs, SymbolsKeepTheirOwnGlyphsInASmallIndex) {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the folder the test ran in
    platform::UiRenderer ui;
    ASSERT_TRUE(ui.LoadFonts()) << "the DejaVu fonts are installed with the game";
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    ui.ReleaseFontFiles();
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) EXPECT_LE(font->IndexLookup.Size, 256);

    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const auto missing = GlyphBoxes(ui, "\xE4\xB8\x80", bold);  // U+4E00: not in the atlas
        ASSERT_FALSE(missing.empty());
        // The mark that opens each line of a level check reads as a bullet.
        EXPECT_EQ(GlyphBoxes(ui, "\xEF\xBF\xBD", bold), GlyphBoxes(ui, "\xE2\x80\xA2", bold));
        std::set<std::set<std::pair<float, float>>> seen{missing};
        for (const char* symbol : {"\xE2\x98\x85", "\xE2\x9C\x93", "\xE2\x80\xA6", "\xE2\x86\x90", "A"}) {
            SCOPED_TRACE(symbol);
            const auto boxes = GlyphBoxes(ui, symbol, bold);
            EXPECT_FALSE(boxes.empty());
            EXPECT_TRUE(seen.insert(boxes).second) << "drawn with another glyph's box";
        }
        // Title size: the largest bake holds ASCII only; the rest comes from a smaller bake.
        const auto bigMissing = GlyphBoxes(ui, "\xE4\xB8\x80", bold, 90.0f);
        for (const char* text : {"\xC3\xA9", "\xE2\x98\x85", "A"}) {
            SCOPED_TRACE(text);
            const auto boxes = GlyphBoxes(ui, text, bold, 90.0f);
            EXPECT_FALSE(boxes.empty());
            EXPECT_NE(boxes, bigMissing);
        }
    }
    ImGui::DestroyContext();
}

}  // namespace
