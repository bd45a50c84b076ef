#pragma once
// What the guard's own password prompts say, on X11 (its cover) and on Wayland (its session
// lock): one wording for both.
namespace forms::guard {

inline constexpr const char* kPromptAskLine = "The lock could not be started again. Type the password and press Enter.";
inline constexpr const char* kPromptWaitLine = "Checking...";
inline constexpr const char* kPromptWrongLine = "Wrong password.";

}  // namespace forms::guard
