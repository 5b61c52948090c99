// PNG files of screenshots, written with stb_image_write.
#pragma once

#include <string>
#include <vector>

namespace platform {

// `rgb` holds w × h pixels, 3 bytes each, bottom row first (as OpenGL reads them); the file gets
// them top row first. False, with an error in the log, when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h);

}  // namespace platform
