// shot_check: reads a screenshot and the description window_shot wrote beside it, and checks what
// only a drawn board can show; or checks a sound recording. Exit code 0 when every check holds;
// each failure is printed.
//
//   shot_check board SHOT.png SHOT.txt   the tile colour fills much of the board's rectangle, at
//                                        least three dinosaur tints show on it, every HUD text has ink
//   shot_check menu SHOT.png SHOT.txt    the picture is not blank and every text has ink
//   shot_check picture SHOT.png W H      the picture is W × H and not blank
//   shot_check pixel SHOT.png X Y        prints one pixel (for looking at pictures by hand)
//   shot_check sound FILE.raw SECONDS    signed 16-bit stereo at 44100 Hz: at least SECONDS long and
//                                        clearly audible
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pixels are kept as three bytes each, row after row without padding, whatever channel count the
// file itself has.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        int n = 0;
        // The last argument makes stb_image deliver RGB, which the fixed stride of 3 in this
        // struct depends on; n only receives the file's own channel count and is not used.
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        // Widening to size_t before multiplying keeps a large picture's byte count from
        // overflowing int. The vector takes a copy, so the decoder's buffer can be released
        // straight away.
        rgb.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
    // Precondition: 0 <= x < w and 0 <= y < h. In a picture 100 wide, pixel (5, 2) starts at byte
    // (2 * 100 + 5) * 3 = 615.
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3]; }
};

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The text file holds one entry per line, a key followed by its numbers. Tints and texts
// accumulate over repeated lines, while a repeated size, board or tile line replaces the earlier
// one. Lines with other keys are skipped.
struct Description {
    int w = 0, h = 0;
    bool hasBoard = false, hasTile = false;
    Box board;
    float tile[3] = {0, 0, 0};
    std::vector<std::vector<float>> tints;
    std::vector<Box> texts;
    bool Load(const std::string& path) {
        std::ifstream in(path);
        if (!in) return false;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string key;
            s >> key;
            // The stream converts to true only if all the numbers on the line were read, so a
            // cut-off board or tile line leaves its flag false.
            if (key == "size") s >> w >> h;
            else if (key == "board") hasBoard = static_cast<bool>(s >> board.x0 >> board.y0 >> board.x1 >> board.y1);
            else if (key == "tile") hasTile = static_cast<bool>(s >> tile[0] >> tile[1] >> tile[2]);
            else if (key == "tint") {
                std::vector<float> c(3);
                // A tint line with fewer than three numbers is dropped, not kept half filled.
                if (s >> c[0] >> c[1] >> c[2]) tints.push_back(c);
            } else if (key == "text") {
                Box b;
                if (s >> b.x0 >> b.y0 >> b.x1 >> b.y1) texts.push_back(b);
            }
        }
        // Only a positive size is essential here; whether a board, a tile or texts are needed
        // depends on the mode, and main decides that.
        return w > 0 && h > 0;
    }
};

// Same hue and saturation, whatever the light does to brightness: compare chromaticities.
bool SameChroma(const unsigned char* p, const float* c, float tolerance) {
    // Dividing each channel by the sum removes brightness. Pixel (200, 180, 140) gives 0.385,
    // 0.346, 0.269 and colour (0.85, 0.78, 0.62) gives 0.378, 0.347, 0.276; the largest gap is
    // about 0.007, a match at a tolerance of 0.025.
    const float ps = static_cast<float>(p[0]) + static_cast<float>(p[1]) + static_cast<float>(p[2]);
    const float cs = c[0] + c[1] + c[2];
    // The second test also guards the division by cs, so a black reference colour matches no
    // pixel.
    if (ps < 60.0f || cs <= 0.0f) return false;  // too dark to tell
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::fabs(static_cast<float>(p[k]) / ps - c[k] / cs));
    return d < tolerance;
}

// The box is cut to the picture, which keeps At in range. Its right and bottom edges are
// exclusive, and a box wholly outside the picture counts 0.
int CountInBox(const Image& img, const Box& b, const float* color, float tolerance) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(b.y0)); y < std::min(img.h, static_cast<int>(b.y1)); ++y)
        for (int x = std::max(0, static_cast<int>(b.x0)); x < std::min(img.w, static_cast<int>(b.x1)); ++x)
            if (SameChroma(img.At(x, y), color, tolerance)) ++n;
    return n;
}

// Ink: the luminance inside the box spreads far, as glyphs on a background do.
float LuminanceSpread(const Image& img, const Box& b) {
    // The limits start the wrong way round so that the first pixel sets both. If the box covers no
    // pixel they stay that way, and the return below turns that into a spread of 0.
    float lo = 1e9f, hi = -1e9f;
    // The far edges are rounded up, so pixels the box covers only partly still count: from 10.4 to
    // 20.2 the columns are 10 to 20.
    for (int y = std::max(0, static_cast<int>(b.y0)); y < std::min(img.h, static_cast<int>(std::ceil(b.y1))); ++y)
        for (int x = std::max(0, static_cast<int>(b.x0)); x < std::min(img.w, static_cast<int>(std::ceil(b.x1))); ++x) {
            const unsigned char* p = img.At(x, y);
            const float l = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return hi > lo ? hi - lo : 0.0f;
}

// Returns how many texts failed, so that main can add it to its own count. A text lying outside
// the picture has a spread of 0 and fails like an invisible one.
int CheckTexts(const Image& img, const Description& d) {
    int failures = 0;
    for (const Box& b : d.texts) {
        // Boxes under 4 pixels wide or high are passed over, being too small to judge for ink.
        if (b.x1 - b.x0 < 4 || b.y1 - b.y0 < 4) continue;
        const float spread = LuminanceSpread(img, b);
        if (spread < 60.0f) {
            std::printf("FAIL text at (%.0f, %.0f)-(%.0f, %.0f) shows no ink (luminance spread %.0f)\n", b.x0, b.y0, b.x1,
                        b.y1, spread);
            ++failures;
        }
    }
    return failures;
}

}  // namespace

// The order of the modes matters: sound comes first because its file is not a picture, and
// picture, pixel and identical return before argv[3] would be read as a description. A failed
// check exits with 1, a wrong call with 2.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: shot_check board|menu SHOT.png SHOT.txt | picture SHOT.png W H | pixel SHOT.png X Y | sound FILE SECONDS [RATE CHANNELS] | same SHOT.png SHOT.txt OTHER.png | identical SHOT.png OTHER.png\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "sound") {
        // A file that cannot be opened yields no bytes, hence a loudness of 0, and fails the check
        // at the end of this branch.
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An odd last byte is left out.
        const size_t samples = bytes.size() / 2;
        double sum = 0.0;
        for (size_t i = 0; i < samples; ++i) {
            int16_t v;
            // Copying the two bytes avoids reading an int16_t through a char pointer, which
            // alignment and aliasing rules forbid. The value takes the machine's own byte order.
            std::memcpy(&v, &bytes[i * 2], 2);
            sum += static_cast<double>(v) * static_cast<double>(v);
        }
        // Signed 16-bit at the rate and channel count the game opens its sound device with.
        const double rate = argc > 4 ? std::atof(argv[4]) : 22050.0, channels = argc > 5 ? std::atof(argv[5]) : 1.0;
        // The samples of all channels are counted together, so 88200 of them last 4 s at 22050 Hz
        // mono but 1 s at 44100 Hz stereo.
        const double seconds = static_cast<double>(samples) / (rate * channels);
        // Scaled so that full scale is 1; the limit of 0.02 below is then about 655 in 16-bit
        // steps. The test on samples avoids dividing by zero.
        const double rms = samples ? std::sqrt(sum / static_cast<double>(samples)) / 32768.0 : 0.0;
        std::printf("%.2f s of sound, loudness (RMS) %.3f\n", seconds, rms);
        const bool ok = seconds >= std::atof(argv[3]) && rms > 0.02;
        if (!ok) std::printf("FAIL the recording is too short or too quiet\n");
        return ok ? 0 : 1;
    }
    Image img;
    if (!img.Load(argv[2])) {
        std::printf("FAIL cannot read %s\n", argv[2]);
        return 1;
    }
    if (mode == "picture" && argc >= 5) {
        const float spread = LuminanceSpread(img, {0, 0, static_cast<float>(img.w), static_cast<float>(img.h)});
        const bool sized = img.w == std::atoi(argv[3]) && img.h == std::atoi(argv[4]);
        if (!sized) std::printf("FAIL picture is %dx%d, want %sx%s\n", img.w, img.h, argv[3], argv[4]);
        if (spread < 80.0f) std::printf("FAIL the picture is nearly blank\n");
        std::printf(sized && spread >= 80.0f ? "all checks hold\n" : "");
        return sized && spread >= 80.0f ? 0 : 1;
    }
    if (mode == "pixel" && argc >= 5) {
        const unsigned char* p = img.At(std::atoi(argv[3]), std::atoi(argv[4]));
        std::printf("%d %d %d\n", p[0], p[1], p[2]);
        return 0;
    }
    if (mode == "identical") {
        // Every pixel as in the other picture (argv[3]), to within a step of rounding.
        Image other;
        // Equal sizes are a must, since the loops below index both pictures with the bounds of the
        // first.
        if (!other.Load(argv[3]) || other.w != img.w || other.h != img.h) {
            std::printf("FAIL cannot read %s, or it is another size\n", argv[3]);
            return 1;
        }
        int differ = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const unsigned char* a = img.At(x, y);
                const unsigned char* b = other.At(x, y);
                // The bytes are promoted to int before subtracting, so the difference can go
                // negative: 100 against 101 passes, 100 against 102 counts as different.
                if (std::abs(a[0] - b[0]) > 1 || std::abs(a[1] - b[1]) > 1 || std::abs(a[2] - b[2]) > 1) {
                    // Only the first hit, going row by row from the top, is remembered for the
                    // message.
                    if (differ++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            }
        std::printf("%d of %d pixels differ", differ, img.w * img.h);
        if (differ) std::printf(", the first at (%d, %d)", firstX, firstY);
        std::printf("\n");
        if (differ) {
            std::printf("FAIL the picture is not the one in %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    Description d;
    if (!d.Load(argv[3])) {
        std::printf("FAIL cannot read the description %s\n", argv[3]);
        return 1;
    }
    // The boxes in the description are in pixels of a picture of that size, so they would point at
    // the wrong places in any other.
    if (d.w != img.w || d.h != img.h) {
        std::printf("FAIL picture is %dx%d, the description says %dx%d\n", img.w, img.h, d.w, d.h);
        return 1;
    }
    int failures = 0;
    if (mode == "same") {
        // The board rectangle as in the other picture: a few stray pixels at most.
        Image other;
        if (!other.Load(argv[4]) || other.w != img.w || other.h != img.h) {
            std::printf("FAIL cannot read %s, or it is another size\n", argv[4]);
            return 1;
        }
        if (!d.hasBoard) {
            std::printf("FAIL the description has no board\n");
            return 1;
        }
        int differ = 0, pixels = 0;
        for (int y = std::max(0, static_cast<int>(d.board.y0)); y < std::min(img.h, static_cast<int>(d.board.y1)); ++y)
            for (int x = std::max(0, static_cast<int>(d.board.x0)); x < std::min(img.w, static_cast<int>(d.board.x1)); ++x) {
                const unsigned char* a = img.At(x, y);
                const unsigned char* b = other.At(x, y);
                ++pixels;
                // Up to 24 of 255 steps per channel are let through, far looser than in identical
                // mode.
                if (std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24 || std::abs(a[2] - b[2]) > 24) ++differ;
            }
        std::printf("%d of %d board pixels differ\n", differ, pixels);
        // Integer division, so a board of 90000 pixels may differ in 180 and one under 500 pixels
        // in none.
        if (differ > pixels / 500) {
            std::printf("FAIL the board is not drawn as in %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (mode == "board") {
        if (!d.hasBoard || !d.hasTile) {
            std::printf("FAIL the scene has no board cells to look for\n");
            return 1;
        }
        const Box& b = d.board;
        // At least 1, so the percentage below never divides by zero.
        const float area = std::max(1.0f, (b.x1 - b.x0) * (b.y1 - b.y0));
        const int tilePixels = CountInBox(img, b, d.tile, 0.025f);
        std::printf("tile colour covers %.1f%% of the board rectangle\n", 100.0f * static_cast<float>(tilePixels) / area);
        // Less than half is enough, as dinosaurs and other pieces hide part of the tiles: a 300 by
        // 300 board needs 40500 matching pixels.
        if (tilePixels < area * 0.45f) {
            std::printf("FAIL the board rectangle shows too little of the tile colour\n");
            ++failures;
        }
        int shown = 0;
        for (const auto& t : d.tints) {
            const int n = CountInBox(img, b, t.data(), 0.03f);
            std::printf("tint %.2f %.2f %.2f: %d pixels\n", t[0], t[1], t[2], n);
            // A tint counts as shown from 120 matching pixels, so a few chance matches are not
            // taken for a dinosaur.
            if (n >= 120) ++shown;
        }
        if (shown < 3) {
            std::printf("FAIL only %d dinosaur tints show on the board (want 3 or more)\n", shown);
            ++failures;
        }
        // From here on failures add up instead of ending the run, so one call reports every
        // problem it finds.
        failures += CheckTexts(img, d);
        if (d.texts.empty()) {
            std::printf("FAIL no HUD text on screen\n");
            ++failures;
        }
    } else if (mode == "menu") {
        const float spread = LuminanceSpread(img, {0, 0, static_cast<float>(img.w), static_cast<float>(img.h)});
        if (spread < 80.0f) {
            std::printf("FAIL the picture is nearly blank\n");
            ++failures;
        }
        if (d.texts.empty()) {
            std::printf("FAIL no text on screen\n");
            ++failures;
        }
        failures += CheckTexts(img, d);
    } else {
        std::fprintf(stderr, "shot_check: unknown mode %s\n", mode.c_str());
        return 2;
    }
    // When nothing failed, the format has no placeholder and printf ignores the extra argument.
    std::printf(failures ? "%d check(s) failed\n" : "all checks hold\n", failures);
    return failures ? 1 : 0;
}
