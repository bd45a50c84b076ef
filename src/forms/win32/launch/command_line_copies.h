#pragma once
// The copies of the command line a Windows process holds, once the program has its own: in the
// one other programs can read (the wide line, GetCommandLineW) the password of an auto-start
// line is blanked; in the process's private copies (the ANSI line, GetCommandLineA, and the C
// runtime's line and arguments) everything after the program's name is.
namespace forms::win32 {

void blankCommandLineCopies(int argc, char** argv);

}  // namespace forms::win32
