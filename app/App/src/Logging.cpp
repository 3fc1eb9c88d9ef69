/*
 * Sends log messages to the system log, to rolling files on disk and to Crashlytics, and records
 * errors as non-fatal Crashlytics reports. setupLogging joins the parts: it gives each of the
 * three loggers its own LogFormatter and registers it with the shared Log, and the file logger
 * gets its folder from AppDirectories. The directory functions build on one another, from
 * application support to background to logs. ReportError passes an error to the log and to
 * Crashlytics directly.
 */
#include "QuorvoApp/Logging.hpp"

#include <fmt/format.h>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/services/Crashlytics.hpp"

namespace quorvo::app {

namespace svc = platform::services;

// The flag is compared as a whole value, not tested as a mask, so a combination of flags gives
// "?".
std::string_view logFlagLetter(unsigned flag) {
    switch (flag) {
        case svc::LogFlag::error: return "E";
        case svc::LogFlag::warning: return "W";
        case svc::LogFlag::info: return "I";
        case svc::LogFlag::debug: return "D";
        case svc::LogFlag::verbose: return "V";
        default: return "?";
    }
}

LogFormatter::LogFormatter() { dateFormatter.setDateFormat("HH:mm:ss:SSS"); }

// Gives, for example, "09:05:07:042 E [Foo:42] text": time with milliseconds, flag letter, place,
// message.
std::optional<std::string> LogFormatter::formatLogMessage(const svc::LogMessage& message) {
    return fmt::format("{} {} [{}:{}] {}", dateFormatter.string(message.timestamp), logFlagLetter(message.flag),
                       message.fileName, message.line, message.message);
}

std::shared_ptr<CrashlyticsLogger> CrashlyticsLogger::shared() {
    static const auto logger = std::make_shared<CrashlyticsLogger>();
    return logger;
}

// Without a formatter, or when the formatter answers nothing, the message is dropped and not sent
// raw.
void CrashlyticsLogger::logMessage(const svc::LogMessage& message) {
    auto formatter = logFormatter();
    if (!formatter) return;
    if (auto text = formatter->formatLogMessage(message)) svc::Crashlytics::crashlytics().log(*text);
}

// Keeps what follows the last slash: "/a/b/Foo.cpp", "run" and 42 give "Foo.cpp, - line: 42,
// Function: run". A path without a slash is used whole.
std::string ReportError::locationText(std::string_view file, std::string_view function, std::int64_t line) {
    const auto slash = file.rfind('/');
    const auto component = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return fmt::format("{}, - line: {}, Function: {}", component, line, function);
}

void ReportError::log(const platform::Error& error, std::string_view file, std::string_view function,
                      std::int64_t line, std::int64_t /*column*/) {
    auto userInfo = error.userInfo();
    // The new error below takes the location as its domain, so the description is written into the
    // copied userInfo to travel with it.
    userInfo[std::string(platform::NSLocalizedDescriptionKey)] = platform::JSONNode(error.localizedDescription());
    const auto location = locationText(file, function, line);
    // The level is a bit mask. Only the log line depends on it; the Crashlytics record below is
    // made even when error logging is off.
    if (svc::Log::globalLogLevel() & svc::LogFlag::error) {
        svc::Log::log(false, svc::Log::globalLogLevel(), svc::LogFlag::error, "ReportError",
                      "log(_:file:function:line:column:)", 26, " ❌ Error ----> " + location);
    }
    svc::Crashlytics::crashlytics().record(platform::Error(location, error.code(), std::move(userInfo)));
}

void ReportError::log(const platform::Error& error, std::source_location site) {
    log(error, site.file_name(), site.function_name(), site.line(), site.column());
}

platform::URL AppDirectories::applicationSupportDirectoryURL() {
    const auto urls = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::applicationSupportDirectory);
    // Without this directory there is no place for the app's files, so the process stops here;
    // front() on an empty list would be undefined.
    if (urls.empty()) platform::fatalError("No application support directory");
    return urls.front();
}

platform::URL AppDirectories::appDirectoryURL() {
    auto url = applicationSupportDirectoryURL();
    auto files = platform::FileManager::defaultManager();
    if (!files->fileExists(url.path())) {
        try {
            files->createDirectory(url.path(), true);
        } catch (...) {
            // The caller gets the URL regardless; writes there fail quietly.
        }
    }
    return url;
}

platform::URL AppDirectories::backgroundDirectoryURL() {
    // Asking for the parent first also tries to create it, before this folder is made inside it.
    auto url = appDirectoryURL().appendingPathComponent("background");
    auto files = platform::FileManager::defaultManager();
    if (!files->fileExists(url.path())) {
        try {
            files->createDirectory(url.path(), false, std::string(fileProtection));
        } catch (...) {
            // As above: the URL is answered even when it could not be made.
        }
    }
    return url;
}

std::string AppDirectories::logsDirectoryPath() { return backgroundDirectoryURL().appendingPathComponent("logs").path(); }

// Run this before other code logs: a logger receives nothing until it has been added here.
void setupLogging() {
    auto osLogger = svc::OSLogger::shared();
    osLogger->setLogFormatter(std::make_shared<LogFormatter>());
    svc::Log::add(osLogger, svc::LogLevel::debug);

    auto manager = std::make_shared<svc::LogFileManagerDefault>(AppDirectories::logsDirectoryPath(),
                                                                std::string(AppDirectories::fileProtection));
    manager->maximumNumberOfLogFiles = maximumNumberOfLogFiles;
    auto fileLogger = std::make_shared<svc::FileLogger>(manager);
    fileLogger->setLogFormatter(std::make_shared<LogFormatter>());
    fileLogger->rollingFrequency = logRollingFrequencySeconds;
    svc::Log::add(fileLogger, svc::LogLevel::debug);

    auto crashlytics = CrashlyticsLogger::shared();
    crashlytics->setLogFormatter(std::make_shared<LogFormatter>());
    svc::Log::add(crashlytics);

    // Comes after all three loggers are added, so the version line can reach each of them. If
    // either bundle value is missing or not text, no line is written.
    const auto bundle = platform::Bundle::main();
    const auto* shortVersion = bundle->object("CFBundleShortVersionString");
    const auto* build = bundle->object("CFBundleVersion");
    if (shortVersion && build && shortVersion->stringValue() && build->stringValue() &&
        (svc::Log::globalLogLevel() & svc::LogFlag::info)) {
        svc::Log::log(true, svc::Log::globalLogLevel(), svc::LogFlag::info, "AppDelegate", "setupLogging()", 262,
                      "Quorvo v" + *shortVersion->stringValue() + ".(" + *build->stringValue() + ")");
    }
}

}  // namespace quorvo::app
