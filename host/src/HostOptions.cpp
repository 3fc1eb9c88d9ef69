/*
 * Turns the command line, and the settings at the head of a script, into one HostOptions value.
 * parseHostOptions checks each option with the small check functions while CLI11 parses, and
 * returns either the options or an exit code: 0 after help or version, 2 after a usage error.
 * readScriptHead then takes a stream and adds the leading launch settings of a script to the same
 * HostOptions, stopping at the first other command. Both use the same checks and parseStartTime,
 * so --defaults and --info and their script forms accept the same values. A check returns a
 * message, and an empty message means the value is accepted.
 */
#include "host/HostOptions.hpp"
#include "sandbox/SettingRanges.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include "platform/foundation/NlohmannJSON.hpp"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "Version.hpp"
#include "host/CommandInterpreter.hpp"

namespace quorvo::host {
namespace {

constexpr const char* kHint = "Run quorvo --help for the options.\n";

// "https://" and a host: the app only speaks TLS to its backends.
std::string checkBackendURL(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) {
        return "must be an https URL (https://HOST[:PORT])";
    }
    const std::string rest = url.substr(scheme.size());
    const auto hostEnd = rest.find_first_of(":/?#");
    if (hostEnd == 0) return "must name a host (https://HOST[:PORT])";
    if (rest.find_first_of(" \t\r\n") != std::string::npos) return "must not contain spaces";
    return {};
}

// What is wrong with a path given for a folder, or nothing.
std::string checkFolder(const std::string& path) {
    if (path.empty()) return "an empty path names no folder";
    std::error_code ec;
    // A folder that does not exist yet passes, since it can be created later. The error_code
    // overloads do not throw: a path that cannot be queried counts as not existing here and passes
    // as well.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
        return path + " is a file, not a folder";
    }
    return {};
}

std::string checkScript(const std::string& path) {
    // Tested first, because "-" means standard input and must not be looked up on the disk.
    if (path == "-") return {};
    if (path.empty()) return "an empty path names no script (- reads standard input)";
    std::error_code ec;
    // Asked before existence, since a folder exists too and would otherwise be accepted as a
    // script.
    if (std::filesystem::is_directory(path, ec)) return path + " is a folder, not a script";
    if (!std::filesystem::exists(path, ec)) return "no such file: " + path;
    return {};
}

// What is wrong with a "KEY=VALUE" setting (VALUE a JSON value when `json`), or nothing.
std::string checkSetting(const std::string& setting, std::string_view form, bool json) {
    // Only the first '=' splits, so "a=b=c" has the key "a" and the value "b=c". An empty key is
    // refused; an empty value passes unless JSON is asked for, as empty text is not JSON.
    const auto equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) return "expected " + std::string(form);
    const auto value = setting.substr(equals + 1);
    // accept only tests the text and does not throw, so bad input comes back as a message.
    if (json && !nlohmann::json::accept(value)) return "not a JSON value: " + value;
    return {};
}

/// A user default: KEY=JSON whose value is a Boolean, a number or a text.
std::string checkDefault(const std::string& setting) {
    // Runs before the parse below, which would throw on text that is not JSON.
    if (auto problem = checkSetting(setting, "KEY=JSON", true); !problem.empty()) return problem;
    const auto value = nlohmann::json::parse(setting.substr(setting.find('=') + 1));
    // "k=true", "k=1.5" and "k=\"x\"" pass; "k=null", "k=[1]" and "k={}" are valid JSON but are
    // refused here.
    if (!value.is_boolean() && !value.is_number() && !value.is_string()) return "expected a Boolean, a number or a text";
    return {};
}

// Makes a path absolute against the current directory and folds "." and ".." by text alone, so
// symbolic links are not followed. An empty path stays empty, which keeps "option not given"
// recognisable in options.caFile.
std::filesystem::path resolved(const std::filesystem::path& path) {
    return path.empty() ? path : std::filesystem::absolute(path).lexically_normal();
}

}  // namespace

std::filesystem::path defaultDataRoot() {
    // A relative or empty XDG_DATA_HOME is passed over and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "quorvo";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "quorvo";
    }
    // Empty means that neither variable helps; parseHostOptions then insists on --data.
    return {};
}

std::variant<HostOptions, int> parseHostOptions(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err) {
    HostOptions options;
    std::string dataRoot, container, caFile;

    // Everything after the first "--" belongs to the app.
    std::vector<const char*> own;
    // Starts from the program name, which is kept for the parser and never taken as the separator.
    // "quorvo --fresh -- --uitesting -- x" leaves "quorvo --fresh" to parse and gives the app
    // "--uitesting", "--" and "x": only the first "--" separates.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string_view(argv[i]) == "--") {
            options.launchArguments.assign(argv + i + 1, argv + argc);
            break;
        }
        own.push_back(argv[i]);
    }

    CLI::App app{"quorvo: the Quorvo call recorder, headless, driven from a console or a script"};
    app.footer(
        "Usage: quorvo [OPTIONS] [-- LAUNCH-ARGUMENTS...]\n"
        "Launch arguments after -- go to the app (for example -- --uitesting).\n"
        "Commands: run `help` at the console; one command per line in a script.");
    app.set_version_flag("--version", std::string("quorvo ") + kVersion);
    const auto defaultRoot = defaultDataRoot();
    // default_str only fills in the help text. dataRoot stays empty when the option is missing,
    // and the real default is applied after the parse.
    app.add_option("--data", dataRoot,
                   "Data root: the default container, the keychain and the built-in sandbox's data")
        ->type_name("DIR")
        ->default_str(defaultRoot.empty() ? "$XDG_DATA_HOME/quorvo" : defaultRoot.string())
        ->check(CLI::Validator(checkFolder, ""));
    app.add_option("--container", container, "App container directory (created when missing; reused across runs)")
        ->type_name("DIR")
        ->default_str("DATA/container")
        ->check(CLI::Validator(checkFolder, ""));
    auto* backend = app.add_option("--backend", options.backend,
                                   "Base URL (https) of a running backend instead of the built-in sandbox")
                        ->type_name("URL")
                        ->check(CLI::Validator(checkBackendURL, ""));
    // needs(backend) makes --ca without --backend a parse error.
    app.add_option("--ca", caFile, "CA certificate (PEM) to trust for --backend, such as a standalone sandbox's")
        ->type_name("FILE")
        ->check(CLI::Validator(
            [](const std::string& file) {
                return std::filesystem::is_regular_file(file) ? std::string() : "no such file: " + file;
            },
            ""))
        ->needs(backend);
    // Kept as text while parsing: the check only tests it, and the conversion into
    // options.startTime follows once the parse has succeeded.
    std::string startTime;
    app.add_option("--time", startTime, "Start the app's clock at this UTC time instead of now")
        ->type_name("YYYY-MM-DDTHH:MM:SSZ")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return parseStartTime(text) ? std::string() : "expected a UTC time such as 2026-12-17T12:00:00Z";
            },
            ""));
    app.add_flag("--fresh", options.fresh, "Start the app from an empty container (as after a reinstall)");
    app.add_flag("--verbose", options.verbose,
                 "Also print the app's log on standard error (it always goes to DATA/app.log; `log` shows it)");
    app.add_option("--script", options.script, "Run the commands of FILE (- for standard input), then exit")
        ->type_name("FILE")
        ->check(CLI::Validator(checkScript, ""));
    // One value per --device. A vector option would otherwise also swallow the arguments after it,
    // so "--device a=1 b=2" would set both. The check sees only the KEY=VALUE form; whether the
    // key is known is not decided here.
    app.add_option("--device", options.deviceSettings,
                   "Set a device fact (repeatable): system_version, tracking_status, tracking_answer, "
                   "advertising_identifier, identifier_for_vendor, attribution_token, attribution_error, time_zone, "
                   "phone_number (the phone's own number; default: the signed-in user's), "
                   "screen (WIDTHxHEIGHT in points), language (the device's language and region: de-DE), content_size (the text size: large, ..., "
                   "accessibilityExtraExtraExtraLarge), network (wifi, cellular or offline: the network the app "
                   "launches on), receipt (the build's store receipt: sandbox for a TestFlight build, whose device the app counts "
                   "as staff, production or none)")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false)
        ->check(CLI::Validator([](const std::string& setting) { return checkSetting(setting, "KEY=VALUE", false); },
                               ""));
    app.add_option("--info", options.infoSettings,
                   "Set a key of the app's Info.plist (repeatable; VALUE is JSON), as a build with that flag: "
                   "SettingsManager.useAdaBot=true, SettingsManager.useZendeskHelpCenter=true")
        ->type_name("KEY=JSON")
        ->allow_extra_args(false)
        ->check(CLI::Validator([](const std::string& setting) { return checkSetting(setting, "KEY=JSON", true); },
                               ""));
    app.add_option("--defaults", options.defaultsSettings,
                   "Set a key of the app's user defaults before the launch (repeatable; VALUE is a JSON Boolean, "
                   "number or text), as an earlier install or a developer switch left it: "
                   "secret_menu_shouldForceLegalAcceptedBeforeZntStatus=true")
        ->type_name("KEY=JSON")
        ->allow_extra_args(false)
        ->check(CLI::Validator([](const std::string& setting) { return checkDefault(setting); }, ""));

    try {
        // The help and version exceptions derive from CLI::ParseError, so their handlers must stay
        // ahead of the general one, or asking for help would end as an error with code 2.
        app.parse(static_cast<int>(own.size()), own.data());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "quorvo: " << e.what() << "\n" << kHint;
        return 2;
    }

    // The default is needed only when --data was not given; it is empty too when the environment
    // names no place.
    if (dataRoot.empty()) dataRoot = defaultRoot.string();
    if (dataRoot.empty()) {
        err << "quorvo: neither XDG_DATA_HOME nor HOME is set: give --data DIR\n" << kHint;
        return 2;
    }
    options.dataRoot = resolved(dataRoot);
    // The option's check has already accepted this text, so the conversion gives a value.
    if (!startTime.empty()) options.startTime = parseStartTime(startTime);
    // The default container follows the resolved data root: with "--data d" in /w it is
    // /w/d/container. A container given explicitly is resolved on its own and need not lie under
    // the data root.
    options.container = container.empty() ? options.dataRoot / "container" : resolved(container);
    options.caFile = resolved(caFile);
    return options;
}

// The names that may stand in a script's head. readScriptHead has a branch for each except
// "device", which falls to its last else, so a name added here without a branch there would be
// read as a device setting.
bool isLaunchSetting(std::string_view name) {
    return name == "device" || name == "info" || name == "defaults" || name == "time" || name == "sandboxSetting";
}

// Reads lines until a command, an error or the end of input. The stream has then moved past the
// command line, so the caller must run head.firstCommand before reading on. Settings accepted
// before a bad line stay in options.
ScriptHead readScriptHead(std::istream& in, HostOptions& options) {
    ScriptHead head;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and comments count too, so the number in an error is the line's place in the
        // script.
        ++head.linesRead;
        // getline leaves the '\r' of a CRLF ending, which would otherwise become part of the
        // value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // A name with nothing after it ends at the line's end, which leaves the value below empty
        // instead of cutting out of range.
        const auto nameEnd = std::min(line.find_first_of(" \t", start), line.size());
        const std::string name = line.substr(start, nameEnd - start);
        if (!isLaunchSetting(name)) {
            // The whole line is handed back, with its indentation and arguments, because it can no
            // longer be read from the stream.
            head.firstCommand = line;
            return head;
        }
        std::string value = line.substr(nameEnd);
        value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
        // For an empty value find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase is
        // harmless.
        value.erase(value.find_last_not_of(" \t") + 1);
        std::string problem;
        if (name == "time") {
            // Replaces a start time already in options; among several time lines the last one
            // wins.
            if (auto time = parseStartTime(value)) options.startTime = time;
            else problem = "expected a UTC time such as 2026-12-17T12:00:00Z";
        } else if (name == "defaults") {
            problem = checkDefault(value);
            if (problem.empty()) options.defaultsSettings.push_back(value);
        } else if (name == "sandboxSetting") {
            // The key ends at the first blank and the rest is the value, inner blanks included:
            // "KEY  a b" gives "KEY" and "a b". A value of just two quotes stands for an empty
            // one; other quotes are kept as typed.
            const auto space = value.find_first_of(" \t");
            const std::string key = value.substr(0, space);
            std::string given = space == std::string::npos ? std::string() : value.substr(space + 1);
            given.erase(0, std::min(given.find_first_not_of(" \t"), given.size()));
            if (given == "''" || given == "\"\"") given.clear();
            // The sandbox's own check, not the KEY=VALUE check above; it returns a message only
            // when it refuses the setting.
            if (auto refused = quorvo::sandbox::checkSetting(key, given)) problem = *refused;
            else options.sandboxSettings.emplace_back(key, given);
        } else if (name == "info") {
            problem = checkSetting(value, "KEY=JSON", true);
            if (problem.empty()) options.infoSettings.push_back(value);
        } else {
            problem = checkSetting(value, "KEY=VALUE", false);
            // Without an '=' both cuts still work, as npos + 1 wraps to 0, but the problem set
            // above keeps their results from being used.
            const auto equals = value.find('=');
            const std::string key = value.substr(0, equals), given = value.substr(equals + 1);
            // Applied here, and again with the command line's settings before
            // the launch.
            if (problem.empty() && applyDeviceSetting(key, given, problem)) options.deviceSettings.push_back(value);
        }
        if (!problem.empty()) {
            // A third line "time noon" gives "3: time noon: expected a UTC time such as ...".
            head.error = fmt::format("{}: {} {}: {}", head.linesRead, name, value, problem);
            return head;
        }
    }
    return head;
}

std::optional<std::chrono::system_clock::time_point> parseStartTime(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The length is tested as well because sscanf ignores what follows its last conversion:
    // "2026-12-17T12:00:00Zabc" would also give seven fields.
    if (text.size() != 20 || std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour,
                                         &minute, &second, &tail) != 7 || tail != 'Z')
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // ok() refuses days that are not in the calendar, such as 2026-02-30. A leap second, :60, is
    // refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // Only a day the system clock can hold (about 1678 to 2262 in its
    // nanoseconds): a later one would overflow it.
    using Clock = std::chrono::system_clock;
    const std::chrono::sys_days first = std::chrono::ceil<std::chrono::days>(Clock::time_point::min());
    const std::chrono::sys_days last = std::chrono::floor<std::chrono::days>(Clock::time_point::max());
    // Both end days are left out, so adding up to 23:59:59 cannot leave the range. A nanosecond
    // clock ends during 2262-04-11, so the last day accepted is 2262-04-10.
    if (std::chrono::sys_days(date) <= first || std::chrono::sys_days(date) >= last) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

}  // namespace quorvo::host
