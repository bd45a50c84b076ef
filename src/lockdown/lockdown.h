#pragma once
// The seven lock-down primitives: the program's only means of locking the desktop down
// and letting it go again. Each is a fixed sequence of user32 calls; no result is looked at.
namespace karvelo::Module1 {

void CursorOn();
void CursorOff();
void PinCursor();
void HideTaskbar();
void ShowTaskbar();
void BlockCtrlAltDel();
void UnblockCtrlAltDel();

}  // namespace karvelo::Module1
