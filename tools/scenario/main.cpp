// karvelo-scenario FILE...: runs scenario files against the program on the headless backend.
#include <iostream>
#include <string>
#include <vector>

#include "program_subject.h"
#include "runner.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return scenario::runCommandLine(args, scenario::programFactory(), std::cout, std::cerr);
}
