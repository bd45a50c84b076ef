/*
 * Turns guard messages into bytes and back: a kind byte, then for a lock its mode, two
 * length-prefixed texts, a has-flags byte and five 32-bit flags. GuardMessageReader gathers
 * arriving bytes in pending_, and next() cuts one whole message at a time from its front. Any
 * buffer that may have held the password is overwritten with wipe before it is given back or
 * shrunk.
 */
#include "forms/win32/guard_protocol.h"

#include <algorithm>

namespace forms::win32 {
namespace {

// A sane upper bound for one text; a longer length means the stream is not ours.
constexpr std::uint32_t kLongestText = 1u << 20;

// Little-endian: 0x01020304 goes out as the bytes 04 03 02 01, the order Cursor::u32 reads back.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putText(std::string& out, const std::string& text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// Reads forward through a string it only refers to, so it must not outlive that string; a read
// with too few bytes left fails and moves nothing.
class Cursor {
public:
    explicit Cursor(const std::string& data) : data_(data) {}
    bool u8(char& v) {
        if (at_ + 1 > data_.size()) return false;
        v = data_[at_++];
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (at_ + 4 > data_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    // 0: not all here yet; -1: malformed; 1: read.
    int text(std::string& v) {
        std::uint32_t n = 0;
        if (!u32(n)) return 0;
        if (n > kLongestText) return -1;
        if (at_ + n > data_.size()) return 0;
        v.assign(data_, at_, n);
        at_ += n;
        return 1;
    }
    std::size_t used() const { return at_; }

private:
    const std::string& data_;
    std::size_t at_ = 0;
};

}  // namespace

void wipe(std::string& secret) {
    // The whole buffer: a text moved away or shortened leaves its characters past its length.
    secret.resize(secret.capacity());
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

std::string encodeGuardMessage(const GuardMessage& m) {
    std::string out;
    out.push_back(static_cast<char>(m.kind));
    if (m.kind != GuardMessage::Kind::Lock) return out;
    out.push_back(m.lock.mode);
    putText(out, m.lock.password);
    putText(out, m.lock.marquee);
    out.push_back(m.lock.before ? 1 : 0);
    // Zeros stand in when no flags were read, so every lock message ends in the same 21 bytes.
    const HotKeyFlags f = m.lock.before.value_or(HotKeyFlags{});
    putU32(out, f.sticky);
    putU32(out, f.filter);
    putU32(out, f.toggle);
    putU32(out, f.mouse);
    putU32(out, f.contrast);
    return out;
}

GuardMessageReader::~GuardMessageReader() { wipe(pending_); }

void GuardMessageReader::add(const char* data, std::size_t size) {
    // Grown by hand: a buffer the string would give back on growing may hold a password.
    if (pending_.size() + size > pending_.capacity()) {
        std::string bigger;
        // Example: capacity 15, size 10, adding 20 reserves max(30, 30) = 30; doubling keeps the
        // number of wiped copies low.
        bigger.reserve(std::max(2 * pending_.capacity(), pending_.size() + size));
        bigger.append(pending_);
        wipe(pending_);
        pending_.swap(bigger);
    }
    pending_.append(data, size);
}

std::optional<GuardMessage> GuardMessageReader::next() {
    if (broken_ || pending_.empty()) return std::nullopt;
    Cursor c(pending_);
    GuardMessage m;
    char kind = 0;
    c.u8(kind);
    switch (kind) {
        case 'N':
            m.kind = GuardMessage::Kind::NoLock;
            break;
        case 'E':
            m.kind = GuardMessage::Kind::OrdinaryEnd;
            break;
        case 'L': {
            m.kind = GuardMessage::Kind::Lock;
            // Too few bytes: nothing is consumed, and the message is read again from its first
            // byte once more arrive.
            if (!c.u8(m.lock.mode)) return std::nullopt;
            if (m.lock.mode != 'a' && m.lock.mode != 'b') {
                broken_ = true;
                return std::nullopt;
            }
            for (std::string* text : {&m.lock.password, &m.lock.marquee}) {
                const int got = c.text(*text);
                if (got < 0) broken_ = true;
                // Either way the password read so far is wiped; only a length over the bound marks
                // the reader broken, while a short read waits.
                if (got <= 0) {
                    wipe(m.lock.password);
                    return std::nullopt;
                }
            }
            char has = 0;
            HotKeyFlags f;
            if (!c.u8(has) || !c.u32(f.sticky) || !c.u32(f.filter) || !c.u32(f.toggle) || !c.u32(f.mouse) ||
                !c.u32(f.contrast)) {
                wipe(m.lock.password);
                return std::nullopt;
            }
            if (has) m.lock.before = f;
            break;
        }
        default:
            broken_ = true;
            return std::nullopt;
    }
    // The consumed bytes are overwritten before they go: they may hold the password; so are
    // the places the rest moved from.
    const std::size_t had = pending_.size();
    for (std::size_t i = 0; i < c.used(); ++i) pending_[i] = 0;
    pending_.erase(0, c.used());
    const std::size_t rest = pending_.size();
    // Example: had 10, used 4, rest 6: the erase moved bytes 4..9 to 0..5, leaving copies in 6..9;
    // growing back to 10 fills 6..9 with zeros, then the length returns to 6.
    pending_.resize(had);
    pending_.resize(rest);
    return m;
}

}  // namespace forms::win32
