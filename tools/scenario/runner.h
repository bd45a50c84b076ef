#pragma once
// Runs scenario files: each on a fresh program, line by line, reporting every failed check
// as "FILE:LINE: expected VALUE, got VALUE" and every line it cannot carry out as
// "FILE:LINE: error: ...".
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "subject.h"

namespace scenario {

// Runs one scenario from its text; returns whether the file passed.
bool runScenario(std::string_view fileName, std::string_view content, const SubjectFactory& factory,
                 std::ostream& out);

// The whole command line (arguments after the program name); returns the exit status:
// 0 when every file passed, 1 otherwise, 2 on a usage error.
int runCommandLine(const std::vector<std::string>& args, const SubjectFactory& factory, std::ostream& out,
                   std::ostream& err);

}  // namespace scenario
