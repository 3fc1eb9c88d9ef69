#pragma once
// The library's one logger, "Vantor", made on first use with the minimum
// level error. Its lines are the library's own diagnostics.
#include "Brasko/Logger.hpp"

namespace vantor {

const brasko::Logger& vantorLogger();

}  // namespace vantor
