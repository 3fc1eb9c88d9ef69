/*
 * Turns a message into a system log entry and a stamped line at the end of a text file. log()
 * checks the shared switch first, then passes the finished line to writeToLogFile(). Writing and
 * reading both ask logPath() for the file on each call, so no path or open file is kept between
 * calls.
 */
#include "Arbolt_Log/ARBLog.hpp"

#include "Arbolt_Log/ARBLogSettings.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/services/Logging.hpp"

namespace arbolt {
namespace {

// Builds a new formatter on each call, so concurrent callers share no formatter object.
std::string dateStamp() {
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::short_);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    return formatter.string(platform::Date::now());
}

}  // namespace

void ARBLog::log(std::string_view message) {
    if (!ARBLogSettings::sharedIsEnabled()) return;
    platform::console::log(platform::console::Level::info, message);
    std::string line = dateStamp();
    line += ": ";
    line += message;
    writeToLogFile(line);
}

void ARBLog::writeToLogFile(std::string_view line) {
    std::string text(line);
    text += '\n';
    // The logging framework's log file, created with the first line; never
    // rolled. No caches directory, no permission or a full disk: the line is
    // lost.
    platform::services::LogFile(logPath(), true).append(text);
}

std::string ARBLog::fullLog() {
    // A platform::Error while reading and bytes that do not decode as UTF-8 both end in "Empty".
    try {
        auto text = platform::stringFromData(platform::dataContentsOfFile(logPath()), platform::StringEncoding::utf8);
        if (text) return *text;
    } catch (const platform::Error&) {
    }
    return "Empty";
}

std::string ARBLog::logPath() {
    auto caches = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    return caches.front().appendingPathComponent(fileName).path();
}

}  // namespace arbolt
