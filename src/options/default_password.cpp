#include "options/default_password.h"

#include <cstdlib>

#ifndef KARVELO_DEFAULT_PASSWORD
#error "the build sets KARVELO_DEFAULT_PASSWORD"
#endif

namespace karvelo {

std::string DefaultPassword() {
    // An empty override would leave both lock screens open to an empty box.
    if (const char* fromEnvironment = std::getenv("KARVELO_DEFAULT_PASSWORD");
        fromEnvironment && *fromEnvironment != '\0')
        return fromEnvironment;
    return KARVELO_DEFAULT_PASSWORD;
}

}  // namespace karvelo
