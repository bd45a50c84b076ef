// The program's entry. Which window system it runs on is decided by the build: exactly one
// backend directory supplies platformMain.
#include "startup/platform_main.h"

int main(int argc, char** argv) { return karvelo::platformMain(argc, argv); }
