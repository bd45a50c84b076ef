#pragma once
// The real program as a scenario subject: Karvelo 98's own forms and Module1 on a fresh
// headless backend.
#include "subject.h"

namespace scenario {

SubjectFactory programFactory();

}  // namespace scenario
