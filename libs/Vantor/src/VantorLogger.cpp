/*
 * Gives the library one shared logger, created on first use.
 */
#include "Vantor/VantorLogger.hpp"

namespace vantor {

const brasko::Logger& vantorLogger() {
    static const brasko::Logger logger = brasko::Logger::live("Vantor", brasko::LogLevel::error);
    return logger;
}

}  // namespace vantor
