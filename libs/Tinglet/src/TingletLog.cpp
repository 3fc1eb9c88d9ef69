/*
 * Forwards the library's diagnostic lines to the console, dropping them while one process-wide
 * switch is off.
 */
#include "TingletLog.hpp"

#include <atomic>

#include "Tinglet/Diagnostics.hpp"
#include "platform/core/Console.hpp"

namespace tinglet {
namespace {
// Atomic, so the switch can be flipped while another thread is logging.
std::atomic<bool> enabled{false};
}

void setDiagnosticsEnabled(bool value) { enabled = value; }
bool diagnosticsEnabled() { return enabled; }

namespace detail {

void log(LogLevel level, const std::string& text) {
    if (!enabled) return;
    // A level that is neither debug nor info is printed as an error.
    platform::console::Level consoleLevel = level == LogLevel::debug  ? platform::console::Level::debug
                                            : level == LogLevel::info ? platform::console::Level::info
                                                                      : platform::console::Level::error;
    platform::console::log(consoleLevel, text, "Tinglet", "EventsManager");
}

}  // namespace detail
}  // namespace tinglet
