#pragma once
// A small program of two forms for the scenario runner's own tests: every handler leaves a
// trace in a form-level variable, so a scenario can see which user events arrived.
#include "subject.h"

namespace scenario::toy {

// Forms "Panel" (shown at start, its Tag holds the command line) and "Other" (not loaded
// until Panel's Command5 shows it). Module value "Module1.Probe" reads "42".
SubjectFactory factory();

}  // namespace scenario::toy
