/*
 * Builds a LockRecord whose text and byte fields point into the caller's strings, so those strings
 * must outlive every use of the record; each size is narrowed to 32 bits.
 */
#pragma once
// A lock record viewing test strings (they must outlive it).
#include <string>

#include "lock/lock_record.h"

inline lock::LockRecord recordOf(char mode, const std::string& password, const std::string& marquee,
                                 const std::string& restore = "") {
    lock::LockRecord record;
    record.mode = mode;
    record.password = password.data();
    record.passwordLength = static_cast<std::uint32_t>(password.size());
    record.marquee = marquee.data();
    record.marqueeLength = static_cast<std::uint32_t>(marquee.size());
    // The restore bytes are read through the string's chars as unsigned bytes.
    record.restore = reinterpret_cast<const unsigned char*>(restore.data());
    record.restoreLength = static_cast<std::uint32_t>(restore.size());
    return record;
}
