#include "Arbolt_Log/ARBLog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Arbolt_Log/ARBLogSettings.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace arbolt {
namespace {

// Appends to an existing file with one write, so that lines written by
// several threads at once do not interleave. The file is created on the
// first line (by the kernel, so writers racing to create it lose nothing).
// False when it cannot be opened (no caches directory yet).
bool appendToExisting(const std::string& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // no space or no permission: the rest is lost
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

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
    std::string path = logPath();
    if (appendToExisting(path, text)) return;
    try {
        platform::writeDataToFile(platform::Data::fromString(text), path);
    } catch (const platform::Error&) {
        // No caches directory, no permission or a full disk: the line is lost.
    }
}

std::string ARBLog::fullLog() {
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
