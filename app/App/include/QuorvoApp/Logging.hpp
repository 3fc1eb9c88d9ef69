#pragma once
// The application's logging: every line formatted as
// "HH:mm:ss:SSS F [File:line] text" and written to the OS log and to rolling
// files in "background/logs" of the application-support directory (debug
// level: verbose lines are dropped there), and to the crash-reporting log
// (all levels). Handled errors are reported to the log and as non-fatal
// errors to crash reporting.
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/services/Logging.hpp"

namespace quorvo::app {

/// The letter of a flag in a line: E, W, I, D, V, and "?" for anything else.
std::string_view logFlagLetter(unsigned flag);

class LogFormatter : public platform::services::LogFormatter {
public:
    LogFormatter();
    std::optional<std::string> formatLogMessage(const platform::services::LogMessage& message) override;
    platform::DateFormatter dateFormatter;
};

/// Forwards formatted lines to the crash-reporting log; without a formatter
/// nothing is forwarded.
class CrashlyticsLogger : public platform::services::Logger {
public:
    static std::shared_ptr<CrashlyticsLogger> shared();
    void logMessage(const platform::services::LogMessage& message) override;
};

class ReportError {
public:
    /// "<file's last component>, - line: <line>, Function: <function>".
    static std::string locationText(std::string_view file, std::string_view function, std::int64_t line);
    /// Logs " ❌ Error ----> " and the location at error level (before it
    /// returns) and records a non-fatal error whose domain is the location.
    /// The column is not used.
    static void log(const platform::Error& error, std::string_view file, std::string_view function,
                    std::int64_t line, std::int64_t column);
    /// The same, with the caller's own location.
    static void log(const platform::Error& error, std::source_location site = std::source_location::current());
    ReportError() = delete;
};

/// The directories of the log files.
struct AppDirectories {
    static constexpr std::string_view fileProtection = "NSFileProtectionCompleteUntilFirstUserAuthentication";
    /// The application-support directory; stops the process when there is none.
    static platform::URL applicationSupportDirectoryURL();
    /// The application-support directory, created when missing.
    static platform::URL appDirectoryURL();
    /// "background" inside it, created when missing.
    static platform::URL backgroundDirectoryURL();
    /// "logs" inside "background".
    static std::string logsDirectoryPath();
};

/// The log-file limits.
inline constexpr double logRollingFrequencySeconds = 172800;
inline constexpr std::size_t maximumNumberOfLogFiles = 5;

/// Registers the three loggers and logs the product and version line. Once
/// per process, from launch.
void setupLogging();

}  // namespace quorvo::app
