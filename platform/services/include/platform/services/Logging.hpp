#pragma once
// The published logging framework: loggers registered with a level mask,
// messages carrying a flag, a formatter contract, the OS-log logger and the
// rolling file logger with its log-file manager. Messages are handed to the
// loggers on the framework's own serial queue: `log(asynchronous = true)`
// returns at once, `log(asynchronous = false)` returns once every logger has
// the message. `flush()` waits for what was queued.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.hpp"

namespace platform::services {

/// Flags of one message.
namespace LogFlag {
inline constexpr unsigned error = 1;
inline constexpr unsigned warning = 2;
inline constexpr unsigned info = 4;
inline constexpr unsigned debug = 8;
inline constexpr unsigned verbose = 16;
}  // namespace LogFlag

/// Level masks of loggers: each includes the flags at and above it.
namespace LogLevel {
inline constexpr unsigned off = 0;
inline constexpr unsigned error = 1;
inline constexpr unsigned warning = 3;
inline constexpr unsigned info = 7;
inline constexpr unsigned debug = 15;
inline constexpr unsigned verbose = 31;
inline constexpr unsigned all = ~0u;
}  // namespace LogLevel

struct LogMessage {
    std::string message;
    unsigned level = LogLevel::all;
    unsigned flag = LogFlag::info;
    /// The full source path, and its last component without extension.
    std::string file;
    std::string fileName;
    std::string function;
    std::uint64_t line = 0;
    Date timestamp;
};

class LogFormatter {
public:
    virtual ~LogFormatter() = default;
    virtual std::optional<std::string> formatLogMessage(const LogMessage& message) = 0;
};

class Logger {
public:
    virtual ~Logger() = default;
    virtual void logMessage(const LogMessage& message) = 0;
    virtual std::shared_ptr<LogFormatter> logFormatter() const;
    virtual void setLogFormatter(std::shared_ptr<LogFormatter> formatter);

protected:
    /// The formatted text, or the bare message without a formatter.
    std::optional<std::string> render(const LogMessage& message) const;
    mutable std::mutex formatterLock_;
    std::shared_ptr<LogFormatter> formatter_;
};

/// The operating system's log (the console sink, by the message's flag).
class OSLogger : public Logger {
public:
    static std::shared_ptr<OSLogger> shared();
    void logMessage(const LogMessage& message) override;
};

/// Keeps the log files of one directory: names them, creates them with a
/// file protection, and deletes the oldest beyond `maximumNumberOfLogFiles`
/// (0: no limit).
class LogFileManagerDefault {
public:
    LogFileManagerDefault(std::string logsDirectory, std::optional<std::string> defaultFileProtectionLevel);

    const std::string& logsDirectory() const noexcept { return directory_; }
    const std::optional<std::string>& defaultFileProtectionLevel() const noexcept { return protection_; }
    std::size_t maximumNumberOfLogFiles = 5;

    /// "<app name> <yyyy-MM-dd--HH-mm-ss-SSS>.log" for the date (UTC).
    static std::string fileName(Date date);
    /// The log files of the directory, newest first.
    std::vector<std::string> sortedLogFilePaths() const;
    /// Creates an empty new file, deletes the oldest files over the limit and
    /// answers the new path; nothing when the file cannot be created.
    std::optional<std::string> createNewLogFile(Date now);

private:
    void deleteOldLogFiles() const;
    std::string directory_;
    std::optional<std::string> protection_;
};

/// One log file that texts are appended to, whole (O_APPEND, so writers in
/// other processes or objects do not cut into a line). The file stays open
/// between texts; it is opened again when another file took its path or a
/// write failed (the rest of the text is tried once more, then dropped).
/// With `create`, the first text creates a missing file (readable by the
/// user only); otherwise a missing file takes nothing. Thread-safe.
class LogFile {
public:
    LogFile(std::string path, bool create);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    /// False when the file could not be opened or nothing of the text was
    /// written.
    bool append(std::string_view text);

private:
    // Under lock_.
    bool open();
    void close();
    /// Writes `text` from `written` on, advancing it; false on a failure.
    bool write(std::string_view text, std::size_t& written);

    std::string path_;
    bool create_;
    std::mutex lock_;
    /// The open file, and which file it is (device and inode).
    int descriptor_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

/// Appends each formatted line and a line feed to the current log file (a
/// `LogFile`); a new file is started when the current one is
/// `rollingFrequency` seconds old (0: never) or has gone.
class FileLogger : public Logger {
public:
    explicit FileLogger(std::shared_ptr<LogFileManagerDefault> manager);
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;
    double rollingFrequency = 86400;
    const std::shared_ptr<LogFileManagerDefault>& logFileManager() const noexcept { return manager_; }
    void logMessage(const LogMessage& message) override;
    /// The file being written, if any.
    std::optional<std::string> currentLogFilePath() const;

private:
    std::shared_ptr<LogFileManagerDefault> manager_;
    mutable std::mutex lock_;
    std::unique_ptr<LogFile> current_;
    Date currentCreated_;
};

class Log {
public:
    /// Registers a logger that receives the messages whose flag is in `level`.
    static void add(std::shared_ptr<Logger> logger, unsigned level = LogLevel::all);
    static void removeAllLoggers();
    /// The level the log macros check before logging (all by default).
    static unsigned globalLogLevel();
    static void setGlobalLogLevel(unsigned level);
    static void log(bool asynchronous, unsigned level, unsigned flag, std::string_view file, std::string_view function,
                    std::uint64_t line, std::string message);
    /// Waits until every queued message reached the loggers.
    static void flush();

    Log() = delete;
};

}  // namespace platform::services
