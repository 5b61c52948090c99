/*
 * Turns the portal's remaining stages into a row of coloured chips. Entries reads the portal into
 * a list, Describe makes one line of text from it, and Refresh draws it by way of Chip. Awake
 * subscribes to three portal events, and each leads to a full Refresh that destroys the old chips
 * and builds new ones, so no chip is updated in place. done_ is set by the completion event and
 * overrides what the portal still reports.
 */
#include "game/ui/PlanStrip.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

std::vector<PlanStrip::Entry> PlanStrip::Entries(const PortalController& portal) {
    std::vector<Entry> entries;
    if (!portal.isProcessingSequence) return entries;  // not begun, or every stage done
    if (const ShipData* now = portal.currentPortalData)
        entries.push_back({now->color, portal.GetDinosaursOnPortal(), now->capacity, true});
    // The stages after the current one have no arrivals yet, hence the count of 0. Null entries
    // are skipped and so don't add to the "+N" chip.
    for (const ShipData* next : portal.portalSequence)
        if (next) entries.push_back({next->color, 0, next->capacity, false});
    return entries;
}

std::string PlanStrip::Describe(const PortalController* portal) {
    // A null portal and an empty plan both read as "done".
    const std::vector<Entry> entries = portal ? Entries(*portal) : std::vector<Entry>{};
    if (entries.empty()) return "done";
    std::string line;
    for (const Entry& e : entries) {
        if (!line.empty()) line += ", ";
        line += ToString(e.color) + " " + std::to_string(e.count) + "/" + std::to_string(e.capacity);
    }
    return line;
}

void PlanStrip::Awake() {
    // A controller set in the scene wins; the search is only a fallback. With none found nothing
    // is subscribed, and OnDestroy has nothing to remove.
    if (!portalController) portalController = world().FindFirstObjectOfType<PortalController>();
    if (!portalController) return;
    portalController->OnPortalColorChanged.Add(this, &PlanStrip::OnColorChanged);
    portalController->OnCapacityUpdated.Add(this, &PlanStrip::OnCapacity);
    portalController->OnSequenceCompleted.Add(this, &PlanStrip::OnDone);
}

void PlanStrip::OnDestroy() {
    if (!portalController) return;
    portalController->OnPortalColorChanged.Remove(this, &PlanStrip::OnColorChanged);
    portalController->OnCapacityUpdated.Remove(this, &PlanStrip::OnCapacity);
    portalController->OnSequenceCompleted.Remove(this, &PlanStrip::OnDone);
}

namespace {

// x is the chip's left edge, measured from the parent's left: anchor and pivot both sit at left
// centre, which lets Refresh place chips by adding up widths.
engine::GameObject* Chip(engine::World& world, engine::GameObject* parent, float x, float width, float height,
                         glm::vec4 color, const std::string& label, float fontSize, const std::string& symbolMesh = {}) {
    engine::GameObject* chip = world.CreateObject("PlanChip", parent);
    auto* rect = chip->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.0f, 0.5f};
    rect->pivot = {0.0f, 0.5f};
    rect->sizeDelta = {width, height};
    rect->SetAnchoredPosition({x, 0.0f});
    auto* image = chip->AddComponent<engine::Image>();
    image->sprite = "rounded";
    image->color = color;
    image->raycastTarget = false;

    // The colour's symbol at the chip's left, as the dinosaurs of that colour carry it, seen from above.
    const float symbolSize = symbolMesh.empty() ? 0.0f : height * 0.62f;
    // Weighted brightness, with green counting most: yellow (1, 1, 0) gives 0.886 and gets dark
    // ink, pure blue gives 0.114 and gets white.
    const float light = 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
    const glm::vec4 ink = light > 0.6f ? glm::vec4(0.08f, 0.1f, 0.16f, 1.0f) : glm::vec4(1.0f);
    if (!symbolMesh.empty()) {
        engine::GameObject* symbolObject = world.CreateObject("PlanChipSymbol", chip);
        auto* r = symbolObject->AddComponent<engine::RectTransform>();
        r->anchorMin = r->anchorMax = r->pivot = {0.0f, 0.5f};
        r->sizeDelta = {symbolSize, symbolSize};
        r->SetAnchoredPosition({6.0f, 0.0f});
        auto* symbol = symbolObject->AddComponent<engine::ModelImage>();
        symbol->mesh = symbolMesh;
        symbol->color = ink;
        symbol->yawDegrees = 0.0f;
        symbol->pitchDegrees = 90.0f;
        symbol->raycastTarget = false;
    }

    engine::GameObject* textObject = world.CreateObject("PlanChipText", chip);
    // On a chip 44 high the symbol is 44 * 0.62 = 27.28 wide and spans 6 to 33.28; that right edge
    // is the inset passed for the text.
    textObject->AddComponent<engine::RectTransform>()->Stretch({symbolMesh.empty() ? 0.0f : symbolSize + 6.0f, 0.0f});
    auto* text = textObject->AddComponent<engine::Text>();
    text->SetText(label);
    text->fontSize = fontSize;
    text->bold = true;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    text->color = ink;  // dark letters on the light colours, white on the dark ones
    return chip;
}

}  // namespace

void PlanStrip::Refresh() {
    for (auto& chip : chips_)
        if (chip) world().Destroy(chip.get());
    chips_.clear();
    shown_ = done_ ? "done" : Describe(portalController.get());
    // Without a portal the strip stays empty, while Shown still answers "done".
    if (!portalController) return;
    const std::vector<Entry> entries = done_ ? std::vector<Entry>{} : Entries(*portalController);
    // One shift feeds both the colour and the symbol, so the two keep matching.
    const int shift = portalController->ColorShift();
    float x = 0.0f;
    if (entries.empty()) {
        chips_.emplace_back(Chip(world(), &gameObject(), x, currentChipWidth, chipHeight, {0.2f, 0.6f, 0.3f, 0.9f}, "Done", 24.0f));
        return;
    }
    // The inner max keeps the first stage visible even when maxChips is 0 or negative.
    const int shown = std::min(static_cast<int>(entries.size()), std::max(1, maxChips));
    for (int i = 0; i < shown; ++i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        const glm::vec4 color = ColorUtility::GetColorFromType(e.color, shift);
        const std::string label = e.current ? std::to_string(e.count) + "/" + std::to_string(e.capacity)
                                            : std::to_string(e.capacity);
        const float width = e.current ? currentChipWidth : chipWidth;
        const float height = e.current ? chipHeight : chipHeight * 0.8f;
        const std::string symbol = ColorUtility::SymbolsShown() ? ColorUtility::SymbolMesh(e.color, shift) : std::string();
        chips_.emplace_back(Chip(world(), &gameObject(), x, width, height, color, label, e.current ? 26.0f : 21.0f, symbol));
        // With the default sizes and a current stage in front, chips start at 0, 98, 162, 226: 92
        // + 6 after the wide one, 58 + 6 after the others.
        x += width + chipGap;
    }
    // This chip comes on top of maxChips: 8 stages with a limit of 6 give six chips and a seventh
    // reading "+2".
    if (shown < static_cast<int>(entries.size()))
        chips_.emplace_back(Chip(world(), &gameObject(), x, chipWidth, chipHeight * 0.8f, {0.12f, 0.16f, 0.28f, 0.8f},
                                 "+" + std::to_string(entries.size() - static_cast<size_t>(shown)), 21.0f));
}

}  // namespace game
