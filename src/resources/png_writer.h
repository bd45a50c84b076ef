#pragma once
// A PNG encoder for small images, with no library behind it: 8-bit RGBA, no filter, the image
// data in deflate's stored (uncompressed) blocks. The icons it writes are a few kilobytes.
#include <cstdint>
#include <string>
#include <vector>

namespace karvelo::resources {

// pixels: width * height values 0xAARRGGBB, top row first. Returns the PNG file's bytes.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels);

// The same pixels as raw bytes R, G, B, A per pixel, top row first (what a decoder gives back).
std::vector<std::uint8_t> rgbaBytes(int width, int height, const std::uint32_t* pixels);

}  // namespace karvelo::resources
