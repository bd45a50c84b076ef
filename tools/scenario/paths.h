#pragma once
// Reading a PATH of an `expect` or `print` line. Reading never loads a form and never
// changes the program.
#include <string>
#include <string_view>

#include "subject.h"

namespace scenario {

// The value at the path, written as the program holds it; throws LineError for a path that
// names nothing, or a property of a form that is not loaded.
std::string readPath(Subject& subject, std::string_view path);

// The form of that name, or a LineError for a name the program does not know.
forms::Form& formNamed(forms::Engine& engine, std::string_view name);
// "FORM.CONTROL" to the control, or a LineError.
forms::Control& controlNamed(forms::Engine& engine, std::string_view path);

}  // namespace scenario
