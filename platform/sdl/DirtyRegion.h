// DirtyRegion: the parts of the frame that changed since the last drawn one, as a few rectangles.
//
// Changes are marked on a grid of small tiles (a change anywhere in a tile redraws the whole tile),
// and the marked tiles are joined into rectangles: runs along each tile row, runs of the same
// width stacked into one, then the pairs that waste the fewest pixels merged until no more than
// the rectangles asked for are left (and any pair that wastes less than a pass costs). Each rectangle is drawn as a pass of its own, so a few big
// rectangles beat many small ones; a region that covers most of the frame is drawn whole.
#pragma once

#include <vector>

namespace platform {

// Pixels, bottom-left origin, x1 and y1 one past the last.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool Overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    PixelRect Union(const PixelRect& o) const;
    PixelRect Intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

class DirtyRegion {
public:
    static constexpr int kTile = 16;
    // What one more pass costs, in pixels drawn (its copy, its draw calls, the UI's walk).
    static constexpr long long kPassPixels = 32768;

    // Starts an empty region over a frame of this size.
    void Reset(int width, int height);
    // Marks a rectangle (clipped to the frame; an empty one marks nothing).
    void Add(const PixelRect& r);
    void AddAll();
    bool empty() const { return marked_ == 0; }
    // The marked tiles as at most maxRects rectangles (the whole frame when they cover more than
    // wholeFraction of it), clipped to the frame.
    std::vector<PixelRect> Rects(int maxRects, double wholeFraction = 0.6) const;

private:
    std::vector<PixelRect> Runs(bool rowSpans) const;

    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    int marked_ = 0;
    std::vector<unsigned char> tiles_;
};

}  // namespace platform
