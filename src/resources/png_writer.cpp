/*
 * Turns 0xAARRGGBB pixels into a PNG file by hand. rgbaBytes reorders each pixel to R, G, B, A;
 * encodePng puts filter byte 0 before every row, wraps the result in a zlib stream of uncompressed
 * blocks, and writes the signature and then the IHDR, IDAT and IEND chunks. Each chunk is its
 * length, type, body and a CRC-32 over type and body, and the zlib stream ends with the Adler-32
 * of the uncompressed bytes.
 */
#include "resources/png_writer.h"

#include <array>
#include <cstddef>

namespace karvelo::resources {
namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    // The table is built on the first call and kept, because a static local is initialised only
    // once.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The inversions at both ends belong to CRC-32; the crc parameter lets a caller continue a
    // running checksum.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        // Both sums are reduced after each byte, so neither passes 65520 and b << 16 fits in 32
        // bits.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& body) {
    // The length counts only the body, while the CRC starts at start and covers the type and the
    // body; IEND gets length 0 and a CRC over just "IEND".
    putU32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putU32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream holding `raw` in stored blocks (at most 65535 bytes each).
std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out{0x78, 0x01};  // deflate, 32K window; header check bits valid
    std::size_t offset = 0;
    // A do-while, so even empty input gets one empty final block.
    do {
        // Example: a 32 x 32 image gives 32 rows of 1 + 128 bytes, which is 4128 bytes in a single
        // block, and that block is the last.
        const std::size_t length = raw.size() - offset > 65535 ? 65535 : raw.size() - offset;
        const bool last = offset + length == raw.size();
        // In the block header byte, bit 0 marks the final block, and the zero type bits mean
        // stored.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        // LEN and then NLEN, its ones' complement, each low byte first; for 4128 (0x1020) the four
        // bytes are 20 10 DF EF.
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    // The Adler-32 of the uncompressed bytes, written big-endian, closes the zlib stream.
    putU32(out, adler32(raw));
    return out;
}

}  // namespace

std::vector<std::uint8_t> rgbaBytes(int width, int height, const std::uint32_t* pixels) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t p = pixels[i];
        // For example, 0xFF102030 becomes the bytes 10 20 30 FF.
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return out;
}

std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels) {
    const std::vector<std::uint8_t> rgba = rgbaBytes(width, height, pixels);
    // Each row is preceded by its filter type, 0 (none).
    std::vector<std::uint8_t> raw;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        // Row y starts y times width times 4 bytes into rgba; a 16-wide image has rows of 64
        // bytes.
        const auto row = rgba.begin() + static_cast<std::ptrdiff_t>(y * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace karvelo::resources
