#pragma once
// The RGBA pixels of a PNG file, for the tests that look at a rendered
// map: empty when it cannot be read.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> png_pixels(const std::string& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return buf;
}
