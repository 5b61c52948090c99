#include "platform/sdl/DirtyRegion.h"

#include <algorithm>
#include <limits>

namespace platform {

PixelRect PixelRect::Union(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? PixelRect{} : r;
}

void DirtyRegion::Reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    columns_ = (width_ + kTile - 1) / kTile;
    rows_ = (height_ + kTile - 1) / kTile;
    tiles_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
    marked_ = 0;
}

void DirtyRegion::Add(const PixelRect& r) {
    const PixelRect c = r.Intersect({0, 0, width_, height_});
    if (c.empty()) return;
    for (int ty = c.y0 / kTile; ty <= (c.y1 - 1) / kTile; ++ty)
        for (int tx = c.x0 / kTile; tx <= (c.x1 - 1) / kTile; ++tx) {
            unsigned char& t = tiles_[static_cast<size_t>(ty) * static_cast<size_t>(columns_) + static_cast<size_t>(tx)];
            if (!t) ++marked_;
            t = 1;
        }
}

std::vector<PixelRect> DirtyRegion::Runs(bool rowSpans) const {
    auto marked = [this](int tx, int ty) {
        return tiles_[static_cast<size_t>(ty) * static_cast<size_t>(columns_) + static_cast<size_t>(tx)] != 0;
    };
    // Runs of marked tiles along each row; a run exactly under one of the row below grows it.
    std::vector<PixelRect> out, open;  // open: the previous row's runs, still growing
    for (int ty = 0; ty < rows_; ++ty) {
        std::vector<PixelRect> row;
        for (int tx = 0; tx < columns_;) {
            if (!marked(tx, ty)) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < columns_ && marked(tx, ty)) ++tx;
            if (rowSpans && !row.empty()) row.back().x1 = tx * kTile;
            else row.push_back({start * kTile, ty * kTile, tx * kTile, (ty + 1) * kTile});
        }
        std::vector<PixelRect> next;
        for (PixelRect& r : row) {
            auto same = std::find_if(open.begin(), open.end(), [&](const PixelRect& o) {
                return o.x0 == r.x0 && o.x1 == r.x1 && o.y1 == r.y0;
            });
            if (same != open.end()) {
                r.y0 = same->y0;
                open.erase(same);
            }
            next.push_back(r);
        }
        out.insert(out.end(), open.begin(), open.end());  // runs that stopped growing
        open.swap(next);
    }
    out.insert(out.end(), open.begin(), open.end());
    return out;
}

void DirtyRegion::AddAll() { Add({0, 0, width_, height_}); }

std::vector<PixelRect> DirtyRegion::Rects(int maxRects, double wholeFraction) const {
    std::vector<PixelRect> out;
    if (marked_ == 0) return out;
    const PixelRect frame{0, 0, width_, height_};
    if (maxRects <= 1 || static_cast<double>(marked_) > wholeFraction * static_cast<double>(tiles_.size())) {
        if (maxRects <= 1) {
            // One rectangle: the bounds of every marked tile.
            PixelRect bounds;
            for (int ty = 0; ty < rows_; ++ty)
                for (int tx = 0; tx < columns_; ++tx)
                    if (tiles_[static_cast<size_t>(ty) * static_cast<size_t>(columns_) + static_cast<size_t>(tx)])
                        bounds = bounds.Union({tx * kTile, ty * kTile, (tx + 1) * kTile, (ty + 1) * kTile});
            out.push_back(bounds.Intersect(frame));
        } else {
            out.push_back(frame);
        }
        return out;
    }
    out = Runs(false);
    // Many scattered runs: each row's runs as one span first, so the merging below stays quick.
    if (out.size() > 48) out = Runs(true);
    // Merge the pair whose union adds the fewest pixels, until few enough are left; a pair that
    // adds fewer pixels than a pass of its own costs is merged anyway.
    while (out.size() > 1) {
        size_t bestA = 0, bestB = 1;
        long long bestWaste = std::numeric_limits<long long>::max();
        for (size_t a = 0; a < out.size(); ++a)
            for (size_t b = a + 1; b < out.size(); ++b) {
                const long long waste = out[a].Union(out[b]).area() - out[a].area() - out[b].area();
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        if (static_cast<int>(out.size()) <= maxRects && bestWaste > kPassPixels) break;
        out[bestA] = out[bestA].Union(out[bestB]);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    // Merged rectangles may overlap: an overlapped pair drawn twice costs more than one union.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < out.size() && !merged; ++a)
            for (size_t b = a + 1; b < out.size() && !merged; ++b)
                if (out[a].Overlaps(out[b])) {
                    out[a] = out[a].Union(out[b]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
    }
    for (PixelRect& r : out) r = r.Intersect(frame);
    return out;
}

}  // namespace platform
