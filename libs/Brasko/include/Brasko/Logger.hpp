#pragma once
// The logging seam of the in-house libraries: a value carrying two
// replaceable operations (record a message, change the level) plus
// conveniences that record at a fixed system-log type. `fault` records and
// then stops the process. Loggers made by `live` record nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "Brasko/LogLevel.hpp"
#include "platform/core/Console.hpp"

namespace brasko {

/// The system-log message type (os_log's debug, info, error and fault).
using OSLogType = platform::console::Level;

class Logger {
public:
    using LogFunction = std::function<void(std::string_view message,
                                           const std::optional<std::string>& category,
                                           OSLogType type, std::string_view file,
                                           std::string_view function, std::int64_t line)>;
    using SetLogLevelFunction = std::function<void(LogLevel)>;

    Logger(LogFunction log, SetLogLevelFunction setLogLevel);

    /// The logger every library makes: it records nothing (whatever the type,
    /// category or level) and keeps the level it is given, shared by copies.
    static Logger live(std::string_view subsystem, LogLevel level);

    /// A logger that writes every record to the console sink under the
    /// subsystem's name, for hosts and tools that want the libraries' lines.
    static Logger console(std::string subsystem);

    void debug(std::string_view message, const std::optional<std::string>& category,
               std::string_view file, std::string_view function, std::int64_t line) const;
    void info(std::string_view message, const std::optional<std::string>& category,
              std::string_view file, std::string_view function, std::int64_t line) const;
    void error(std::string_view message, const std::optional<std::string>& category,
               std::string_view file, std::string_view function, std::int64_t line) const;
    /// Records with the fault type, then stops the process with the message.
    [[noreturn]] void fault(std::string_view message, const std::optional<std::string>& category,
                            std::string_view file, std::string_view function,
                            std::int64_t line) const;

    // The same, with the call site filled in.
    void debug(std::string_view message, const std::optional<std::string>& category = std::nullopt,
               std::source_location site = std::source_location::current()) const;
    void info(std::string_view message, const std::optional<std::string>& category = std::nullopt,
              std::source_location site = std::source_location::current()) const;
    void error(std::string_view message, const std::optional<std::string>& category = std::nullopt,
               std::source_location site = std::source_location::current()) const;
    [[noreturn]] void fault(std::string_view message,
                            const std::optional<std::string>& category = std::nullopt,
                            std::source_location site = std::source_location::current()) const;

    void setLogLevel(LogLevel level) const;

    /// The record operation, for call sites that pass the type themselves.
    const LogFunction& _log() const noexcept { return log_; }
    const SetLogLevelFunction& _setLogLevel() const noexcept { return setLogLevel_; }

private:
    LogFunction log_;
    SetLogLevelFunction setLogLevel_;
};

}  // namespace brasko
