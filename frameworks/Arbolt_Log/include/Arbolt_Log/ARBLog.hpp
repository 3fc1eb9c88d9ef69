#pragma once
// The file logger. When ARBLogSettings is enabled, log() writes the message
// to the system log and appends "<date stamp>: <message>" and a line feed to
// "ARBLog.txt" in the user's caches directory. The file is plain UTF-8 and
// is never truncated, rotated or deleted here. Failures are silent. Class
// methods published to the object runtime as class "ARBLog" (log:,
// writeToLogFile:, fullLog, logPath).
#include <string>
#include <string_view>

namespace arbolt {

class ARBLog {
public:
    static constexpr std::string_view fileName = "ARBLog.txt";

    /// Nothing at all while the switch is off.
    static void log(std::string_view message);
    /// Appends the line and a line feed to the log file, whatever the switch says.
    static void writeToLogFile(std::string_view line);
    /// The whole log file, or "Empty" when it cannot be read.
    static std::string fullLog();
    /// The full path of the log file.
    static std::string logPath();

    ARBLog() = delete;
};

}  // namespace arbolt
