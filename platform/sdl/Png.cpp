/*
 * Checks the buffer against the picture's size, copies its rows in reverse order and hands the
 * copy to stb_image_write, whose implementation is compiled here.
 */
#include "platform/sdl/Png.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/Log.h"

namespace platform {

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h) {
    // Rows are packed without padding, so this count also serves as the stride given to stb.
    const size_t row = static_cast<size_t>(w) * 3;
    if (w <= 0 || h <= 0 || rgb.size() < row * static_cast<size_t>(h)) {
        engine::Log::Error("Screenshot: no picture to write to " + path);
        return false;
    }
    std::vector<unsigned char> flipped(row * static_cast<size_t>(h));
    // With h = 3, output rows 0, 1, 2 come from input rows 2, 1, 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - 1 - y)), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    if (!stbi_write_png(path.c_str(), w, h, 3, flipped.data(), static_cast<int>(row))) {
        engine::Log::Error("Screenshot: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace platform
