#include "forms/x11/shared/resume_record.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"

namespace forms::x11 {

bool sendResumeRecord(int socket, const lock::HeldLock& lock) {
    if (!lock.held()) return false;
    guard::PrivateWord word{};
    word.type = guard::kResume;
    // The record goes from where it is held: no copy of it is made on the way.
    iovec parts[2] = {{&word, sizeof word},
                      {const_cast<unsigned char*>(lock.encoded()), lock.encodedSize()}};
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = 2;
    const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent == static_cast<ssize_t>(sizeof word + lock.encodedSize());
}

bool receiveResumeRecord(int socket, pid_t guard, ResumeRecord& out, int waitMs) {
    pollfd one{socket, POLLIN, 0};
    int ready = 0;
    do ready = poll(&one, 1, waitMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    // One byte more than any message of a record: a longer one is no record.
    constexpr std::size_t kMost = sizeof(guard::PrivateWord) + lock::kLargestRecord;
    lock::SecretBlock buffer;
    if (!buffer.make(kMost + 1)) return false;
    pid_t sender = 0;
    const ssize_t got = guard::receiveStamped(socket, buffer.data(), kMost + 1, sender, MSG_DONTWAIT);
    if (got < static_cast<ssize_t>(sizeof(guard::PrivateWord)) || static_cast<std::size_t>(got) > kMost) return false;
    if (sender != guard || guard <= 0) return false;
    const unsigned char* word = buffer.data();
    if (word[0] != guard::kResume || word[1] || word[2] || word[3]) return false;
    return out.lock.storeEncoded(word + sizeof(guard::PrivateWord), static_cast<std::size_t>(got) - sizeof(guard::PrivateWord));
}

}  // namespace forms::x11
