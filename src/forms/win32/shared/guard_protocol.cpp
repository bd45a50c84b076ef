#include "forms/win32/shared/guard_protocol.h"

#include <algorithm>

#include "lock/lock_record.h"
#include "lock/secret_memory.h"
#include "lock/wipe_text.h"

namespace forms::win32 {
namespace {

// The hot-key flags travel as the record's platform part: a presence byte, then the five
// flags (four bytes each, little-endian).
constexpr std::uint32_t kFlagsPartSize = 21;

void putU32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t takeU32(const unsigned char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return v;
}

}  // namespace

void wipe(std::string& secret) { lock::wipeText(secret); }

std::string encodeGuardMessage(const GuardMessage& m) {
    std::string out;
    out.push_back(static_cast<char>(m.kind));
    if (m.kind != GuardMessage::Kind::Lock) return out;
    unsigned char flags[kFlagsPartSize] = {};
    flags[0] = m.lock.before ? 1 : 0;
    const HotKeyFlags f = m.lock.before.value_or(HotKeyFlags{});
    putU32(flags + 1, f.sticky);
    putU32(flags + 5, f.filter);
    putU32(flags + 9, f.toggle);
    putU32(flags + 13, f.mouse);
    putU32(flags + 17, f.contrast);
    lock::LockRecord record = m.lock.record();
    record.restore = flags;
    record.restoreLength = kFlagsPartSize;
    // Out of limits: refused before it is ever shown, so never told; an empty string says so.
    if (!lock::withinLimits(record)) return std::string();
    out.resize(1 + lock::recordSize(record));
    lock::writeRecord(record, reinterpret_cast<unsigned char*>(out.data()) + 1);
    return out;
}

std::string encodeGuardReply(const GuardReply& reply) {
    std::string out(1, static_cast<char>(reply.kind));
    if (reply.kind != GuardReply::Kind::Hello) return out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((reply.handle >> (8 * i)) & 0xFF));
    return out;
}

std::optional<GuardReply> decodeGuardReply(const char* bytes, std::size_t size, std::size_t& used) {
    used = 0;
    if (size == 0) return std::nullopt;
    if (bytes[0] == static_cast<char>(GuardReply::Kind::Alive)) {
        used = 1;
        return GuardReply{GuardReply::Kind::Alive, 0};
    }
    if (bytes[0] != static_cast<char>(GuardReply::Kind::Hello)) {
        used = 1;
        return std::nullopt;
    }
    if (size < kHelloSize) return std::nullopt;
    GuardReply reply{GuardReply::Kind::Hello, 0};
    for (int i = 0; i < 8; ++i)
        reply.handle |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[1 + i])) << (8 * i);
    used = kHelloSize;
    return reply;
}

GuardMessageReader::~GuardMessageReader() { wipe(pending_); }

void GuardMessageReader::add(const char* data, std::size_t size) {
    // Grown by hand: a buffer the string would give back on growing may hold a password.
    if (pending_.size() + size > pending_.capacity()) {
        std::string bigger;
        bigger.reserve(std::max(2 * pending_.capacity(), pending_.size() + size));
        bigger.append(pending_);
        wipe(pending_);
        pending_.swap(bigger);
    }
    pending_.append(data, size);
}

std::optional<GuardMessage> GuardMessageReader::next() {
    if (broken_ || pending_.empty()) return std::nullopt;
    // Made in place and returned as it is: a short password (kept inside the string itself)
    // moved out of a local would leave its bytes behind in this frame.
    std::optional<GuardMessage> made{std::in_place};
    GuardMessage& m = *made;
    std::size_t used = 1;
    switch (pending_[0]) {
        case 'N':
            m.kind = GuardMessage::Kind::NoLock;
            break;
        case 'E':
            m.kind = GuardMessage::Kind::OrdinaryEnd;
            break;
        case 'A':
            m.kind = GuardMessage::Kind::Alive;
            break;
        case 'L': {
            m.kind = GuardMessage::Kind::Lock;
            lock::LockRecord record;
            std::size_t recordBytes = 0;
            const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data()) + 1;
            const lock::RecordVerdict verdict = lock::readRecordPrefix(bytes, pending_.size() - 1, record, recordBytes);
            if (verdict == lock::RecordVerdict::Short) return std::nullopt;  // not all here yet
            if (verdict != lock::RecordVerdict::Taken || record.restoreLength != kFlagsPartSize ||
                record.restore[0] > 1) {
                broken_ = true;
                return std::nullopt;
            }
            m.lock.mode = record.mode;
            m.lock.password.assign(record.password, record.passwordLength);
            m.lock.marquee.assign(record.marquee, record.marqueeLength);
            if (record.restore[0])
                m.lock.before = HotKeyFlags{takeU32(record.restore + 1), takeU32(record.restore + 5),
                                            takeU32(record.restore + 9), takeU32(record.restore + 13),
                                            takeU32(record.restore + 17)};
            used += recordBytes;
            break;
        }
        default:
            broken_ = true;
            return std::nullopt;
    }
    // The consumed bytes are overwritten before they go: they may hold the password; so are
    // the places the rest moved from.
    const std::size_t had = pending_.size();
    lock::secretWipe(pending_.data(), used);
    pending_.erase(0, used);
    const std::size_t rest = pending_.size();
    pending_.resize(had);
    pending_.resize(rest);
    return made;
}

}  // namespace forms::win32
