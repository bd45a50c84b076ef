#pragma once
// The program module's X error policy, installed once when its backend is made.
namespace forms::x11 {

void installErrorHandler();

}  // namespace forms::x11
