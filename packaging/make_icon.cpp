// Draws the game's icon at one size and writes it as PNG: a glowing portal ring on a dusk-blue
// tile with a little round dinosaur stepping in. Pure geometry, so every size is drawn afresh
// rather than scaled, and the art is the game's own.
//
//   make_icon SIZE OUT.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct Rgba {
    float r, g, b, a;
};

// Source-over of `c` with coverage `k` (0..1).
void Blend(Rgba& dst, Rgba c, float k) {
    const float a = std::clamp(c.a * k, 0.0f, 1.0f);
    const float out = a + dst.a * (1.0f - a);
    if (out <= 0.0f) return;
    dst.r = (c.r * a + dst.r * dst.a * (1.0f - a)) / out;
    dst.g = (c.g * a + dst.g * dst.a * (1.0f - a)) / out;
    dst.b = (c.b * a + dst.b * dst.a * (1.0f - a)) / out;
    dst.a = out;
}

// Coverage of a signed distance (negative inside) over one pixel.
float Cover(float distance, float pixel) { return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f); }

float RoundedBox(float x, float y, float half, float radius) {
    const float qx = std::fabs(x) - half + radius;
    const float qy = std::fabs(y) - half + radius;
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx;
    const float dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 8 || size > 2048) {
        std::fprintf(stderr, "make_icon: size %s is not 8 to 2048\n", argv[1]);
        return 2;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
    const float px = 2.0f / static_cast<float>(size);  // one pixel in the -1..1 frame
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const float x = (static_cast<float>(i) + 0.5f) * px - 1.0f;
            const float y = 1.0f - (static_cast<float>(j) + 0.5f) * px;  // up is +y
            Rgba c{0, 0, 0, 0};
            // The tile: dusk blue, lighter at the top.
            const float t = (y + 1.0f) * 0.5f;
            Blend(c, {0.10f + 0.12f * t, 0.16f + 0.16f * t, 0.34f + 0.22f * t, 1.0f}, Cover(RoundedBox(x, y, 0.94f, 0.24f), px));
            // The portal: a soft glow, then a bright ring.
            const float ring = std::fabs(Ellipse(x, y, 0.22f, 0.18f, 0.56f, 0.62f)) - 0.085f;
            Blend(c, {0.55f, 0.95f, 1.0f, 0.35f}, Cover(ring - 0.09f, px * 6.0f));
            Blend(c, {0.45f, 0.92f, 1.0f, 1.0f}, Cover(ring, px));
            Blend(c, {0.85f, 1.0f, 1.0f, 1.0f}, Cover(std::fabs(Ellipse(x, y, 0.22f, 0.18f, 0.56f, 0.62f)) - 0.025f, px));
            // The ground.
            Blend(c, {0.20f, 0.55f, 0.30f, 1.0f}, Cover(std::max(y + 0.55f, RoundedBox(x, y, 0.94f, 0.24f)), px));
            // The dinosaur: body, head, tail, legs, an eye.
            const Rgba dino{1.0f, 0.42f, 0.30f, 1.0f};
            const float body = Ellipse(x, y, -0.30f, -0.30f, 0.36f, 0.26f);
            const float head = Circle(x, y, -0.02f, 0.02f, 0.19f);
            const float tail = std::max(Ellipse(x, y, -0.68f, -0.34f, 0.22f, 0.09f), x + 0.30f - 0.62f);
            const float legA = RoundedBox(x + 0.42f, y + 0.58f, 0.07f, 0.04f);
            const float legB = RoundedBox(x + 0.16f, y + 0.58f, 0.07f, 0.04f);
            const float shape = std::min({body, head, tail, legA, legB});
            Blend(c, {0.35f, 0.12f, 0.10f, 1.0f}, Cover(shape - 0.03f, px));  // its outline
            Blend(c, dino, Cover(shape, px));
            Blend(c, {1.0f, 1.0f, 1.0f, 1.0f}, Cover(Circle(x, y, 0.04f, 0.07f, 0.06f), px));
            Blend(c, {0.08f, 0.08f, 0.12f, 1.0f}, Cover(Circle(x, y, 0.055f, 0.065f, 0.03f), px));
            unsigned char* p = &pixels[(static_cast<size_t>(j) * size + i) * 4];
            p[0] = static_cast<unsigned char>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
            p[1] = static_cast<unsigned char>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
            p[2] = static_cast<unsigned char>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
            p[3] = static_cast<unsigned char>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
        }
    }
    if (!stbi_write_png(argv[2], size, size, 4, pixels.data(), size * 4)) {
        std::fprintf(stderr, "make_icon: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
