/*
 * Sends log messages through two functions given at construction, one that takes messages and one
 * that takes a new level. live() supplies a log function that discards everything, console() one
 * that writes to the platform console. Each level method adds its type and calls the log function;
 * the source_location overloads unpack the site and forward to those taking file, function and
 * line. fault() also ends the program after logging.
 */
#include "Brasko/Logger.hpp"

#include <memory>
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

Logger::Logger(LogFunction log, SetLogLevelFunction setLogLevel)
    : log_(std::move(log)), setLogLevel_(std::move(setLogLevel)) {}

// Messages are dropped whatever the level, but a fault on this logger still ends the program,
// because fault() does that itself.
Logger Logger::live(std::string_view /*subsystem*/, LogLevel level) {
    // The level is kept for the logger and its copies; nothing reads it.
    auto kept = std::make_shared<LogLevel>(level);
    return Logger(
        [](std::string_view, const std::optional<std::string>&, OSLogType, std::string_view,
           std::string_view, std::int64_t) {},
        [kept](LogLevel newLevel) { *kept = newLevel; });
}

Logger Logger::console(std::string subsystem) {
    // The subsystem is moved into the function object, so the logger owns its text. The call site
    // is ignored, a missing category becomes an empty text, and setting a level changes nothing
    // here.
    return Logger(
        [subsystem = std::move(subsystem)](std::string_view message,
                                           const std::optional<std::string>& category,
                                           OSLogType type, std::string_view, std::string_view,
                                           std::int64_t) {
            platform::console::log(type, message, subsystem, category.value_or(std::string{}));
        },
        [](LogLevel) {});
}

void Logger::debug(std::string_view message, const std::optional<std::string>& category,
                   std::string_view file, std::string_view function, std::int64_t line) const {
    log_(message, category, OSLogType::debug, file, function, line);
}

void Logger::info(std::string_view message, const std::optional<std::string>& category,
                  std::string_view file, std::string_view function, std::int64_t line) const {
    log_(message, category, OSLogType::info, file, function, line);
}

void Logger::error(std::string_view message, const std::optional<std::string>& category,
                   std::string_view file, std::string_view function, std::int64_t line) const {
    log_(message, category, OSLogType::error, file, function, line);
}

void Logger::fault(std::string_view message, const std::optional<std::string>& category,
                   std::string_view file, std::string_view function, std::int64_t line) const {
    log_(message, category, OSLogType::fault, file, function, line);
    // Comes after the log call so that the message reaches the log function before the program
    // ends.
    platform::fatalError(message);
}

void Logger::debug(std::string_view message, const std::optional<std::string>& category,
                   std::source_location site) const {
    debug(message, category, site.file_name(), site.function_name(), site.line());
}

void Logger::info(std::string_view message, const std::optional<std::string>& category,
                  std::source_location site) const {
    info(message, category, site.file_name(), site.function_name(), site.line());
}

void Logger::error(std::string_view message, const std::optional<std::string>& category,
                   std::source_location site) const {
    error(message, category, site.file_name(), site.function_name(), site.line());
}

void Logger::fault(std::string_view message, const std::optional<std::string>& category,
                   std::source_location site) const {
    fault(message, category, site.file_name(), site.function_name(), site.line());
}

// Can be const because it changes no member and just passes the level on; the effect depends on
// the function given at construction.
void Logger::setLogLevel(LogLevel level) const { setLogLevel_(level); }

}  // namespace brasko
