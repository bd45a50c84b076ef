/*
 * Holds the typed text as UTF-8 in its own page-rounded, memory-locked mapping, opened once and
 * zeroed as it is erased, cleared or destroyed. add encodes a code point and appends it whole or
 * not at all, eraseLast removes one whole character, and matches compares the bytes with the
 * password.
 */
#include "forms/x11/guard/typed_line.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace forms::x11::guard {

bool TypedLine::open(std::size_t capacity) {
    // A second open keeps the first mapping and its capacity.
    if (data_) return true;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: capacity 300 with 4096-byte pages maps 4096 bytes, yet add still
    // stops at 300.
    const std::size_t size = ((capacity + page - 1) / page) * page;
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    // Refused under a memory-lock limit of zero: then only as safe as any other page.
    mlock(region, size);
    madvise(region, size, MADV_DONTDUMP);
    data_ = static_cast<char*>(region);
    mapped_ = size;
    capacity_ = capacity;
    return true;
}

TypedLine::~TypedLine() {
    if (!data_) return;
    // The whole mapping is zeroed, not only the typed length.
    explicit_bzero(data_, mapped_);
    munlock(data_, mapped_);
    munmap(data_, mapped_);
}

bool TypedLine::add(std::uint32_t c) {
    // Control characters, surrogates and what lies past Unicode are no text.
    if (!data_ || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return false;
    unsigned char bytes[4];
    std::size_t n = 0;
    if (c < 0x80) {
        bytes[n++] = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        // For example 0xe9 becomes 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
        bytes[n++] = static_cast<unsigned char>(0xc0 | (c >> 6));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        bytes[n++] = static_cast<unsigned char>(0xe0 | (c >> 12));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    } else {
        bytes[n++] = static_cast<unsigned char>(0xf0 | (c >> 18));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3f));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    }
    // A character that does not fit is refused whole; no partial bytes are written.
    if (length_ + n > capacity_) return false;
    std::memcpy(data_ + length_, bytes, n);
    length_ += n;
    ++characters_;
    return true;
}

void TypedLine::eraseLast() {
    if (!length_) return;
    const std::size_t before = length_;
    // Back over the continuation bytes to the character's first.
    do {
        --length_;
    } while (length_ > 0 && (static_cast<unsigned char>(data_[length_]) & 0xc0) == 0x80);
    // Only the erased bytes are zeroed: a line of 5 bytes ending in 0xc3 0xa9 walks back to length
    // 3 and zeroes 2 bytes.
    explicit_bzero(data_ + length_, before - length_);
    --characters_;
}

void TypedLine::clear() {
    // Bytes past length_ are already zero (fresh pages, and eraseLast zeroes what it removes), so
    // zeroing length_ bytes leaves the whole line empty.
    if (data_) explicit_bzero(data_, length_);
    length_ = characters_ = 0;
}

bool TypedLine::matches(const char* password, std::uint32_t length) const {
    // A length mismatch returns before any byte is compared.
    if (!data_ || length != length_) return false;
    // Every byte looked at, whatever the first difference: the time says nothing of where it is.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < length_; ++i)
        differ = static_cast<unsigned char>(differ | (data_[i] ^ password[i]));
    return differ == 0;
}

}  // namespace forms::x11::guard
