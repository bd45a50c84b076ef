/*
 * Builds the one message that tells a newly started guard which lock the first frame stands for,
 * and sends it. The message carries the auto-start line's mode, password and marquee, and the
 * cover windows the guard must put its own cover below. It is written into secret memory and sent
 * whole on the guard's private socket, after the server already has the windows.
 */
#include "forms/x11/launch/guard_first_lock.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "forms/x11/shared/guard_protocol.h"
#include "lock/secret_memory.h"
#include "startup/auto_start_line.h"

namespace forms::x11 {

bool tellGuardFirstLock(int socket, Display* display, const EarlyCover& cover, const char* line) {
    // Nothing is told without a socket, raised covers and a line; the caller then records that the
    // guard was not told.
    if (socket < 0 || !cover.up() || !line) return false;
    const auto fields = karvelo::splitAutoStartLine(std::string_view(line));
    const char mode = karvelo::autoStartModeLetter(fields);
    // Only the mode letters 'a' and 'b' put up a lock screen; any other mode sends nothing and
    // returns false.
    if (mode != 'a' && mode != 'b') return false;
    // Refused by the launcher before this; kept so that no message is ever cut.
    if (fields.password.size() > kMaxLockText || fields.marquee.size() > kMaxLockText) return false;

    std::uint32_t windows[kMaxScreens];
    const auto count = static_cast<std::uint32_t>(cover.screens());
    // The count is at most kMaxScreens, because raise() caps the covers at that number, so this
    // array never overruns.
    for (std::uint32_t s = 0; s < count; ++s) windows[s] = static_cast<std::uint32_t>(cover.window(static_cast<int>(s)));
    lock::LockRecord record;
    record.mode = mode;
    // The record points into the caller's line rather than a copy, so that line must stay alive
    // until the message is written.
    record.password = fields.password.data();
    record.passwordLength = static_cast<std::uint32_t>(fields.password.size());
    record.marquee = fields.marquee.data();
    record.marqueeLength = static_cast<std::uint32_t>(fields.marquee.size());
    const std::size_t size = guard::lockedMessageSize(count, record);
    lock::SecretBlock message;
    if (!message.make(size) ||
        !guard::writeLockedMessage(message.data(), windows, count, record))
        return false;
    // The guard stands its cover below these windows: they are on the server before it looks.
    XSync(display, False);
    const ssize_t sent = send(socket, message.data(), size, MSG_NOSIGNAL);
    // A short or failed send counts as not told. MSG_NOSIGNAL stops a guard that has already gone
    // from ending the launcher with SIGPIPE.
    return sent == static_cast<ssize_t>(size);
}

}  // namespace forms::x11
