// Reads a Windows executable's resources straight from the file and checks what Karvelo98.exe
// must carry: the version block's numbers and texts, and the application icon, image by image
// and pixel by pixel, against its source.
// Usage: karvelo_check_resources <Karvelo98.exe> <app_icon.txt>
// Exits 0 when every check passes, 1 when one fails, 77 when there is no executable to check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "icon_source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These are the resource type ids from the PE resource tree for icon images, icon groups and
// version blocks.
constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtGroupIcon = 14;
constexpr std::uint32_t kRtVersion = 16;

// Reads little-endian values at absolute byte offsets. Every byte goes through u8's bounds check,
// so a truncated or inconsistent file ends in a runtime_error. For example, bytes 4D 5A read by
// u16 give 0x5A4D.
struct Reader {
    const Bytes& data;
    std::uint32_t u8(std::size_t at) const {
        if (at >= data.size()) throw std::runtime_error("read past the end of the data");
        return data[at];
    }
    std::uint32_t u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }
};

// Owns the file bytes and parses them in the constructor. It reads the headers and the section
// table, then walks the resource tree into a map of type, then id, then bytes. Any malformed
// structure throws out of the constructor.
class PeResources {
public:
    explicit PeResources(Bytes file) : file_(std::move(file)) { parse(); }

    // The data of every resource of a type, by its numeric id (first language only).
    std::map<std::uint32_t, Bytes> ofType(std::uint32_t type) const {
        // A type that is not present gives an empty map, not an error, so callers find out about
        // absence from size().
        const auto it = resources_.find(type);
        return it == resources_.end() ? std::map<std::uint32_t, Bytes>{} : it->second;
    }

private:
    struct Section {
        std::uint32_t rva, size, raw, rawSize;
    };

    // Maps an RVA to a file offset through the section that contains it. The range uses the larger
    // of the virtual size and the raw size. For example, a section at rva 0x3000 with raw data at
    // 0x1400 maps rva 0x3010 to offset 0x1410.
    std::size_t offsetOf(std::uint32_t rva) const {
        for (const Section& s : sections_)
            if (rva >= s.rva && rva < s.rva + std::max(s.size, s.rawSize)) return s.raw + (rva - s.rva);
        throw std::runtime_error("an address lies in no section");
    }

    // The order is fixed: DOS header, then the PE signature at the offset stored at 0x3C, then the
    // COFF header, then the optional header. The optional header's magic decides where the data
    // directories are. The sections must be read before the resource RVA is translated, because
    // offsetOf searches them.
    void parse() {
        const Reader r{file_};
        if (r.u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
        const std::size_t pe = r.u32(0x3C);
        if (r.u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
        const std::size_t coff = pe + 4;
        const std::uint32_t sectionCount = r.u16(coff + 2);
        // The COFF header is 20 bytes long. The section count is at +2 and the optional header's
        // size at +16.
        const std::size_t optional = coff + 20;
        const std::uint32_t optionalSize = r.u16(coff + 16);
        const std::uint32_t magic = r.u16(optional);
        std::size_t directories = 0;
        // 0x10B is the PE32 optional header and 0x20B is PE32+. The data directories start 16
        // bytes later in PE32+.
        if (magic == 0x10B) directories = optional + 96;
        else if (magic == 0x20B) directories = optional + 112;
        else throw std::runtime_error("unknown optional header");
        // Each data directory entry is 8 bytes (an RVA, then a size), and the resource table is
        // entry 2.
        const std::uint32_t resourceRva = r.u32(directories + 2 * 8);
        // The section table starts after the optional header's declared size, not an assumed one.
        const std::size_t sectionTable = optional + optionalSize;
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            // Each section header is 40 bytes, with virtual size at +8, address at +12, raw size
            // at +16 and raw offset at +20. They are stored in Section's order {rva, size, raw,
            // rawSize}.
            const std::size_t s = sectionTable + i * 40;
            sections_.push_back({r.u32(s + 12), r.u32(s + 8), r.u32(s + 20), r.u32(s + 16)});
        }
        if (resourceRva == 0) throw std::runtime_error("the executable has no resources");
        // Offsets inside the resource tree are relative to base_, the file offset of the root
        // directory.
        base_ = offsetOf(resourceRva);
        walk();
    }

    // Type, then name, then language: three levels of directories.
    void walk() {
        const Reader r{file_};
        // entries() drops named entries, so a resource with a string type or string name is
        // skipped at whichever level it occurs.
        for (const auto& [type, typeDir] : entries(base_)) {
            for (const auto& [name, nameDir] : entries(base_ + typeDir)) {
                const auto languages = entries(base_ + nameDir);
                if (languages.empty()) continue;
                // The first language's entry points at a data entry. That entry holds an RVA, not
                // a base-relative offset, followed by a size.
                const std::size_t dataEntry = base_ + languages.front().second;
                const std::uint32_t rva = r.u32(dataEntry);
                const std::uint32_t size = r.u32(dataEntry + 4);
                const std::size_t at = offsetOf(rva);
                // The check comes before the copy, so the iterator arithmetic below never goes
                // past file_.end().
                if (at + size > file_.size()) throw std::runtime_error("a resource runs past the end of the file");
                resources_[type][name] = Bytes(file_.begin() + static_cast<std::ptrdiff_t>(at),
                                               file_.begin() + static_cast<std::ptrdiff_t>(at + size));
            }
        }
    }

    // The numeric entries of one directory: id and the offset (from the resource base) it points at.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(std::size_t dir) const {
        const Reader r{file_};
        // A directory has a 16-byte header with the named-entry count at +12 and the id-entry
        // count at +14. Both kinds of entry follow it, 8 bytes each.
        const std::uint32_t named = r.u16(dir + 12);
        const std::uint32_t ids = r.u16(dir + 14);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::uint32_t i = 0; i < named + ids; ++i) {
            const std::size_t e = dir + 16 + i * 8;
            const std::uint32_t id = r.u32(e);
            // A set high bit in the first field marks an entry named by a string offset rather
            // than a numeric id.
            if (id & 0x80000000u) continue;  // named entries are not ours
            // The high bit of the second field marks a subdirectory. Masking it makes
            // subdirectories and leaf data entries both plain offsets from base_, so a value of
            // 0x80000018 becomes 0x18.
            out.emplace_back(id, r.u32(e + 4) & 0x7FFFFFFFu);
        }
        return out;
    }

    Bytes file_;
    std::vector<Section> sections_;
    std::size_t base_ = 0;
    std::map<std::uint32_t, std::map<std::uint32_t, Bytes>> resources_;
};

// This counts failed checks, and main's exit status comes from it.
int g_failures = 0;

// Every check prints its own line, so one run lists all failures instead of stopping at the first.
void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++g_failures;
}

// --- the version block: a tree of blocks, each a length, a value length, a type, a key and children

struct VersionBlock {
    std::string key;
    // This is an offset into the resource's bytes, not into the file.
    std::size_t value = 0;        // where the value starts
    std::uint32_t valueSize = 0;  // in bytes
    std::vector<VersionBlock> children;
};

// Reads a null-terminated UTF-16LE string and leaves at just past the terminator. It stops at end
// if there is no terminator. Any code unit of 0x80 or above becomes '?', so only ASCII text
// compares equal.
std::string Utf16AsciiAt(const Reader& r, std::size_t& at, std::size_t end) {
    std::string text;
    while (at + 1 < end) {
        const std::uint32_t c = r.u16(at);
        at += 2;
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
std::size_t Align4(std::size_t at) { return (at + 3) & ~static_cast<std::size_t>(3); }

// Reads a block's length, value length and type, then its key, then padding to 4 bytes, then the
// value, padding again, and child blocks up to the block's length. Type 1 means a text value
// counted in UTF-16 units, so a value length of 6 means 12 bytes. Children are read recursively,
// and each child's own length moves p on.
VersionBlock ReadBlock(const Reader& r, std::size_t at) {
    const std::size_t length = r.u16(at);
    const std::uint32_t valueLength = r.u16(at + 2);
    const std::uint32_t type = r.u16(at + 4);
    const std::size_t end = at + length;
    if (length < 6 || end > r.data.size()) throw std::runtime_error("a version block has a bad length");
    VersionBlock block;
    std::size_t p = at + 6;
    block.key = Utf16AsciiAt(r, p, end);
    p = Align4(p);
    block.value = p;
    block.valueSize = type == 1 ? valueLength * 2 : valueLength;
    p = Align4(p + block.valueSize);
    // A tail shorter than a block header (6 bytes) is treated as padding and ends the children.
    while (p + 6 <= end) {
        VersionBlock child = ReadBlock(r, p);
        const std::size_t childLength = r.u16(p);
        block.children.push_back(std::move(child));
        p = Align4(p + childLength);
    }
    return block;
}

void CheckVersion(const PeResources& pe) {
    const auto blocks = pe.ofType(kRtVersion);
    // More than one version resource fails this check, but the first one is still examined.
    check(blocks.size() == 1, "one version block");
    if (blocks.empty()) return;
    const Bytes& data = blocks.begin()->second;
    const Reader r{data};
    const VersionBlock root = ReadBlock(r, 0);
    check(root.key == "VS_VERSION_INFO", "the version block is VS_VERSION_INFO");
    // The fixed file information needs at least 52 bytes and must start with the 0xFEEF04BD
    // signature.
    check(root.valueSize >= 52 && r.u32(root.value) == 0xFEEF04BDu, "the fixed file information is present");
    if (root.valueSize >= 52) {
        const auto version = [&](std::size_t at) {
            const std::uint32_t ms = r.u32(root.value + at), ls = r.u32(root.value + at + 4);
            return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) +
                   "." + std::to_string(ls & 0xFFFF);
        };
        check(version(8) == KARVELO_VERSION_QUAD,
              std::string("file version number ") + KARVELO_VERSION_QUAD + " (found " + version(8) + ")");
        check(version(16) == KARVELO_VERSION_QUAD,
              std::string("product version number ") + KARVELO_VERSION_QUAD + " (found " + version(16) + ")");
    }
    // Strings are collected from every table under StringFileInfo and keyed only by name. When a
    // key appears in several tables, the last one read is kept.
    std::map<std::string, std::string> strings;
    for (const VersionBlock& info : root.children) {
        if (info.key != "StringFileInfo") continue;
        for (const VersionBlock& table : info.children)
            for (const VersionBlock& entry : table.children) {
                std::size_t p = entry.value;
                // The string is bounded by the entry's value size, so a missing terminator cannot
                // run into the next entry.
                strings[entry.key] = Utf16AsciiAt(r, p, entry.value + entry.valueSize);
            }
    }
    const std::pair<const char*, const char*> wanted[] = {
        {"FileVersion", KARVELO_VERSION_TEXT},  {"ProductVersion", KARVELO_VERSION_TEXT},
        {"ProductName", "Karvelo 98"},     {"InternalName", "Karvelo98"},
        {"OriginalFilename", "Karvelo98.exe"},
    };
    for (const auto& [key, value] : wanted) {
        const auto it = strings.find(key);
        const std::string found = it == strings.end() ? "(missing)" : "\"" + it->second + "\"";
        check(it != strings.end() && it->second == value,
              std::string(key) + " is \"" + value + "\" (found " + found + ")");
    }
}

// --- the icon: the first icon group, each image a 4-bit DIB with its AND mask

void CheckIconImage(const karvelo::checks::IconSource& source, const karvelo::checks::SourceImage& image,
                    const Bytes& dib, const std::string& name) {
    const Reader r{dib};
    // The BITMAPINFOHEADER must be 40 bytes, with one plane and 4 bits per pixel. Its height is
    // twice the icon's because the colour image and the AND mask are stacked.
    const int w = image.width, h = image.height;
    check(r.u32(0) == 40 && static_cast<int>(r.u32(4)) == w && static_cast<int>(r.u32(8)) == 2 * h &&
              r.u16(12) == 1 && r.u16(14) == 4,
          name + ": a " + std::to_string(w) + " x " + std::to_string(h) + " image in 16 colours");
    // The palette follows the header, whose size is its own first field.
    const std::size_t palette = r.u32(0);
    // Rows are padded to 32 bits. At w = 32 a colour row is 16 bytes and a mask row 4; at w = 16
    // they are 8 and 4.
    const std::size_t xorStride = ((static_cast<std::size_t>(w) * 4 + 31) / 32) * 4;
    const std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    // The palette has 16 entries of 4 bytes each, stored blue, green, red, then a reserved byte.
    const std::size_t xorBits = palette + 16 * 4;
    const std::size_t andBits = xorBits + xorStride * static_cast<std::size_t>(h);
    check(dib.size() >= andBits + andStride * static_cast<std::size_t>(h), name + ": the pixel data is complete");
    // Returning here keeps the Reader from throwing in the loop. A throw would end all remaining
    // checks through main's catch.
    if (dib.size() < andBits + andStride * static_cast<std::size_t>(h)) return;
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        // DIB rows are stored bottom-up, while the source rows run top-down.
        const std::size_t row = static_cast<std::size_t>(h - 1 - y);  // bottom-up
        for (int x = 0; x < w; ++x) {
            const std::size_t ux = static_cast<std::size_t>(x);
            const std::uint32_t byte = r.u8(xorBits + row * xorStride + ux / 2);
            // Each byte holds two pixels, and the left one is in the high nibble.
            const std::uint32_t index = ux % 2 == 0 ? byte >> 4 : byte & 0xF;
            // The mask has one bit per pixel, most significant bit first. A set bit means
            // transparent.
            const bool transparent = (r.u8(andBits + row * andStride + ux / 8) >> (7 - ux % 8)) & 1;
            const std::size_t q = palette + index * 4;
            // The colour is rebuilt as 0xRRGGBB so it can be compared with the source palette.
            const std::uint32_t rgb = (r.u8(q + 2) << 16) | (r.u8(q + 1) << 8) | r.u8(q);
            const int want = image.pixels[static_cast<std::size_t>(y * w + x)];
            // A transparent source pixel needs only the mask bit, and its colour index is ignored.
            const bool same = want < 0 ? transparent
                                       : !transparent && rgb == source.palette[static_cast<std::size_t>(want)];
            if (!same) ++wrong;
        }
    }
    check(wrong == 0, name + ": every pixel as in the source (" + std::to_string(wrong) + " differ)");
}

// The group has a 6-byte header (type at +2, where 1 means icon, and count at +4) followed by
// 14-byte entries. Each entry holds width, height and colour count in bytes 0 to 2, bit count at
// +6, byte size at +8 and the RT_ICON id at +12.
void CheckIcon(const PeResources& pe, const karvelo::checks::IconSource& source) {
    const auto groups = pe.ofType(kRtGroupIcon);
    const auto icons = pe.ofType(kRtIcon);
    check(groups.size() == 1, "one icon group");
    if (groups.empty()) return;
    const Bytes& group = groups.begin()->second;
    const Reader r{group};
    const std::uint32_t count = r.u16(4);
    check(r.u16(2) == 1 && count == source.images.size(),
          "the icon has " + std::to_string(source.images.size()) + " images (found " + std::to_string(count) + ")");
    // Each source image is matched by its size, so the order of the entries in the group does not
    // matter.
    for (const auto& image : source.images) {
        const std::string name = "icon " + std::to_string(image.width) + " x " + std::to_string(image.height);
        bool found = false;
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            const std::size_t e = 6 + i * 14;
            // A width or height byte of 0 stands for 256.
            const std::uint32_t w = r.u8(e) == 0 ? 256 : r.u8(e);
            const std::uint32_t h = r.u8(e + 1) == 0 ? 256 : r.u8(e + 1);
            if (static_cast<int>(w) != image.width || static_cast<int>(h) != image.height) continue;
            found = true;
            check(r.u8(e + 2) == 16 && r.u16(e + 6) == 4, name + ": listed with 16 colours");
            const auto it = icons.find(r.u16(e + 12));
            // The byte size recorded in the group must equal the length of the RT_ICON resource.
            check(it != icons.end() && it->second.size() == r.u32(e + 8), name + ": its image is there, whole");
            if (it != icons.end()) CheckIconImage(source, image, it->second, name);
        }
        check(found, name + ": in the icon group");
    }
}

// The manifest asks for per-monitor DPI awareness, version 2, where Windows 10 and 11 read it
// (with per-monitor v1 after it, and the older element for older systems).
void CheckManifest(const PeResources& pe) {
    constexpr std::uint32_t kRtManifest = 24;
    const auto manifests = pe.ofType(kRtManifest);
    check(manifests.size() == 1, "one application manifest");
    if (manifests.empty()) return;
    const std::string text(manifests.begin()->second.begin(), manifests.begin()->second.end());
    // These are plain substring searches, so the exact spelling and spacing inside the elements
    // matter.
    check(text.find("<dpiAwareness") != std::string::npos &&
              text.find(">PerMonitorV2, PerMonitor</dpiAwareness>") != std::string::npos,
          "the manifest declares per-monitor DPI awareness v2");
    check(text.find(">true/pm</dpiAware>") != std::string::npos, "the manifest declares per-monitor awareness (old form)");
}

}  // namespace

// Exit codes are 2 for bad usage or an unreadable icon source, 77 for a missing executable, 0 when
// all checks pass and 1 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Karvelo98.exe> <app_icon.txt>\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto source = karvelo::checks::ReadIconSource(argv[2], &error);
    if (!source) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        // 77: nothing to check (the cross build was skipped), which CTest reports as a skip.
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 77;
    }
    try {
        // The whole file is read into memory. A throw from parsing or from any check counts as one
        // failure, and the checks after it do not run.
        const PeResources pe(Bytes(std::istreambuf_iterator<char>(in), {}));
        CheckVersion(pe);
        CheckIcon(pe, *source);
        CheckManifest(pe);
    } catch (const std::exception& e) {
        check(false, std::string("the executable's resources can be read: ") + e.what());
    }
    std::printf("%s\n", g_failures == 0 ? "all resource checks passed" : "resource checks FAILED");
    return g_failures == 0 ? 0 : 1;
}
