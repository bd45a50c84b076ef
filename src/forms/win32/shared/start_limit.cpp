/*
 * Finds the full path of the running executable with GetModuleFileNameW.
 */
#include "forms/win32/shared/start_limit.h"

namespace forms::win32 {

bool ownExecutable(wchar_t (&path)[MAX_PATH]) {
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length != 0 && length < MAX_PATH;
}

}  // namespace forms::win32
