/*
 * Sends log messages through one queue to the registered loggers, which write to the console or to
 * rolling log files. Log::log builds the message and queues it; dispatch then offers it to each
 * logger whose level mask matches, and the logger's formatter turns it into text or drops it. The
 * file logger asks its manager for a new file when the current one is missing or too old, and the
 * manager prunes old files at that point. The registry, the formatter, the current file and the
 * descriptor each have their own lock.
 */
#include "platform/services/Logging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace platform::services {

std::shared_ptr<LogFormatter> Logger::logFormatter() const {
    // The lock covers only the copy of the pointer. The caller's shared pointer keeps the
    // formatter alive if another thread replaces it during formatting.
    std::lock_guard guard(formatterLock_);
    return formatter_;
}

void Logger::setLogFormatter(std::shared_ptr<LogFormatter> formatter) {
    std::lock_guard guard(formatterLock_);
    formatter_ = std::move(formatter);
}

// Without a formatter the raw message text is used. A formatter that returns nothing suppresses
// the message for this logger only.
std::optional<std::string> Logger::render(const LogMessage& message) const {
    auto formatter = logFormatter();
    if (!formatter) return message.message;
    return formatter->formatLogMessage(message);
}

// --- OS log ---------------------------------------------------------------

std::shared_ptr<OSLogger> OSLogger::shared() {
    static const auto logger = std::make_shared<OSLogger>();
    return logger;
}

void OSLogger::logMessage(const LogMessage& message) {
    auto text = render(message);
    if (!text) return;
    auto level = console::Level::debug;
    // Errors and warnings share one console level and are tested first, so a message flagged both
    // warning and info goes out as an error. Flags outside these three stay at debug.
    if (message.flag & (LogFlag::error | LogFlag::warning)) {
        level = console::Level::error;
    } else if (message.flag & LogFlag::info) {
        level = console::Level::info;
    }
    console::log(level, *text, "os_log");
}

// --- Log files ------------------------------------------------------------

LogFileManagerDefault::LogFileManagerDefault(std::string logsDirectory, std::optional<std::string> protection)
    : directory_(std::move(logsDirectory)), protection_(std::move(protection)) {}

// Fixed-width fields from year down to millisecond, in UTC, make text order follow time order
// whatever the device's time zone. The Unix epoch gives 1970-01-01--00-00-00-000 after the prefix.
std::string LogFileManagerDefault::fileName(Date date) {
    DateFormatter formatter;
    formatter.setDateFormat("yyyy'-'MM'-'dd'--'HH'-'mm'-'ss'-'SSS");
    formatter.setTimeZone(TimeZone::utc());
    return "Quorvo " + formatter.string(date) + ".log";
}

std::vector<std::string> LogFileManagerDefault::sortedLogFilePaths() const {
    std::vector<std::string> paths;
    std::vector<std::string> names;
    try {
        names = FileManager::defaultManager()->contentsOfDirectory(directory_);
    } catch (...) {
        return paths;  // no directory yet: no files
    }
    for (const auto& name : names) {
        // The length test leaves out a file named just ".log".
        if (name.size() > 4 && name.ends_with(".log")) paths.push_back(directory_ + "/" + name);
    }
    // The names carry their creation time, so the text order is the age order.
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
}

std::optional<std::string> LogFileManagerDefault::createNewLogFile(Date now) {
    auto files = FileManager::defaultManager();
    if (!files->fileExists(directory_)) {
        try {
            files->createDirectory(directory_, true);
        } catch (...) {
            return std::nullopt;
        }
    }
    const auto base = fileName(now);
    auto path = directory_ + "/" + base;
    // Two files can fall in the same millisecond. The last four characters, ".log", are cut off
    // and a counter goes in before them: "x.log" is followed by "x 1.log", then "x 2.log".
    for (int attempt = 1; files->fileExists(path); ++attempt) {
        path = directory_ + "/" + base.substr(0, base.size() - 4) + " " + std::to_string(attempt) + ".log";
    }
    if (!files->createFile(path, Data(), protection_)) return std::nullopt;
    // Pruning comes after the creation, so the new file counts towards the limit.
    deleteOldLogFiles();
    return path;
}

void LogFileManagerDefault::deleteOldLogFiles() const {
    // Zero means no limit, not "keep nothing".
    if (maximumNumberOfLogFiles == 0) return;
    const auto paths = sortedLogFilePaths();
    // Paths are sorted newest first, so those past the limit are the oldest. With a limit of 5 and
    // 7 files, indexes 5 and 6 are removed.
    for (std::size_t index = maximumNumberOfLogFiles; index < paths.size(); ++index) {
        try {
            FileManager::defaultManager()->removeItem(paths[index]);
        } catch (...) {
            // A file that cannot be deleted stays; the next roll tries again.
        }
    }
}

LogFile::LogFile(std::string path, bool create) : path_(std::move(path)), create_(create) {}

LogFile::~LogFile() { close(); }

void LogFile::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

bool LogFile::open() {
    close();
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create_ ? O_CREAT : 0);
    descriptor_ = ::open(path_.c_str(), flags, 0600);
    if (descriptor_ < 0) return false;
    struct stat opened {};
    if (::fstat(descriptor_, &opened) != 0) {
        close();
        return false;
    }
    // Device and inode together identify the opened file; append compares them with what is at the
    // path to notice a replacement.
    device_ = static_cast<std::uint64_t>(opened.st_dev);
    inode_ = static_cast<std::uint64_t>(opened.st_ino);
    return true;
}

// The caller owns the count in written, and it survives a failure, so a second call resumes where
// the first stopped. Short writes loop on, and an interrupted call is simply repeated.
bool LogFile::write(std::string_view text, std::size_t& written) {
    while (written < text.size()) {
        const auto n = ::write(descriptor_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool LogFile::append(std::string_view text) {
    std::lock_guard guard(lock_);
    struct stat atPath {};
    if (::stat(path_.c_str(), &atPath) != 0) {
        // Gone: created again only when this file creates itself.
        if (!create_ || !open()) return false;
    } else if (descriptor_ < 0 || static_cast<std::uint64_t>(atPath.st_dev) != device_ ||
               static_cast<std::uint64_t>(atPath.st_ino) != inode_) {
        // The file at the path is not the one held open (it was replaced):
        // texts go to the file at the path.
        if (!open()) return false;
    }
    // If 4 bytes of "abcdef" go out before an error, the retry sends only "ef", so nothing is
    // written twice.
    std::size_t written = 0;
    if (write(text, written)) return true;
    // A failed write (a stale descriptor, a full disk) gets one more try on
    // a fresh descriptor for what is left; then the rest is dropped.
    if (open() && write(text, written)) return true;
    close();
    // True also when only part of the text got out; false means that no byte was written.
    return written > 0;
}

FileLogger::FileLogger(std::shared_ptr<LogFileManagerDefault> manager) : manager_(std::move(manager)) {}

std::optional<std::string> FileLogger::currentLogFilePath() const {
    std::lock_guard guard(lock_);
    if (!current_) return std::nullopt;
    return current_->path();
}

void FileLogger::logMessage(const LogMessage& message) {
    auto text = render(message);
    if (!text) return;
    std::lock_guard guard(lock_);
    const auto now = Date::now();
    // Age is measured from when this logger made the file. With a frequency of 60, a message 60
    // seconds later starts a new file; zero or less turns rolling by age off.
    const bool expired = current_ && rollingFrequency > 0 &&
                         now.timeIntervalSince(currentCreated_) >= rollingFrequency;
    struct stat atPath {};
    const bool present = current_ && ::stat(current_->path().c_str(), &atPath) == 0;
    if (!present || expired) {
        current_.reset();
        const auto path = manager_->createNewLogFile(now);
        // The message is dropped, and with no current file the next message tries to create one
        // again.
        if (!path) return;
        // The manager has already created the file with its protection setting, so LogFile must
        // not create it. If it disappears, the next message gets a new file from the manager.
        current_ = std::make_unique<LogFile>(*path, false);
        currentCreated_ = now;
    }
    current_->append(*text + '\n');
}

// --- Registry -------------------------------------------------------------

namespace {

struct Registered {
    std::shared_ptr<Logger> logger;
    unsigned level;
};

struct Registry {
    std::mutex lock;
    std::vector<Registered> loggers;
    unsigned globalLevel = LogLevel::all;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::make("platform.services.logging");
};

Registry& registry() {
    // Allocated once and never deleted, so logging from destructors at program exit still finds a
    // live registry. The reset hook is registered in the same step, hence only once.
    static Registry* made = [] {
        auto* value = new Registry();
        registerResetHook("platform.services.Log", [] { Log::removeAllLoggers(); Log::setGlobalLogLevel(LogLevel::all); });
        return value;
    }();
    return *made;
}

void dispatch(const LogMessage& message) {
    std::vector<Registered> loggers;
    {
        std::lock_guard guard(registry().lock);
        // Loggers run on a copy, outside the lock, so a slow logger does not block registration
        // and a logger may itself call Log::add.
        loggers = registry().loggers;
    }
    for (const auto& entry : loggers) {
        if (entry.level & message.flag) entry.logger->logMessage(message);
    }
}

}  // namespace

void Log::add(std::shared_ptr<Logger> logger, unsigned level) {
    if (!logger) return;
    std::lock_guard guard(registry().lock);
    registry().loggers.push_back({std::move(logger), level});
}

void Log::removeAllLoggers() {
    // Must come before the lock is taken: queued messages need that same lock in dispatch, so
    // waiting for them while holding it would deadlock. They still reach the loggers about to be
    // removed.
    flush();
    std::lock_guard guard(registry().lock);
    registry().loggers.clear();
}

unsigned Log::globalLogLevel() {
    std::lock_guard guard(registry().lock);
    return registry().globalLevel;
}

void Log::setGlobalLogLevel(unsigned level) {
    // Only stores the value. Neither Log::log nor dispatch tests it, so filtering by it is up to
    // the caller.
    std::lock_guard guard(registry().lock);
    registry().globalLevel = level;
}

void Log::log(bool asynchronous, unsigned level, unsigned flag, std::string_view file, std::string_view function,
              std::uint64_t line, std::string text) {
    LogMessage message;
    message.message = std::move(text);
    message.level = level;
    message.flag = flag;
    message.file = std::string(file);
    message.fileName = std::filesystem::path(message.file).stem().string();
    message.function = std::string(function);
    message.line = line;
    // Taken at the call, not at delivery, so time spent waiting in the queue does not shift it.
    message.timestamp = Date::now();
    auto& queue = *registry().queue;
    if (asynchronous) {
        queue.async([message = std::move(message)] { dispatch(message); });
    } else {
        // Capturing by reference is sound here because sync returns only after the block has run;
        // the asynchronous branch has to move the message into its block.
        queue.sync([&message] { dispatch(message); });
    }
}

void Log::flush() {
    // Relies on the queue running blocks in order: once this empty one has run, the messages
    // queued before it have been delivered.
    registry().queue->sync([] {});
}

}  // namespace platform::services
