#pragma once
// The host's command line: what `quorvo` is asked to do, parsed strictly.
// An unknown option, a missing value or a bad value is refused with a
// message and exit status 2; `--help` and `--version` print and exit 0.
//
//   auto parsed = quorvo::host::parseHostOptions(argc, argv, std::cout, std::cerr);
//   if (auto* status = std::get_if<int>(&parsed)) return *status;
//   return quorvo::host::runHost(std::get<quorvo::host::HostOptions>(parsed));
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace quorvo::host {

struct HostOptions {
    /// Where the host keeps its state: the default container, the keychain
    /// store and the built-in sandbox's data. Absolute.
    std::filesystem::path dataRoot;
    /// The app container. Absolute; `dataRoot / "container"` unless given.
    std::filesystem::path container;
    /// Base URL of a running backend ("https://..."); empty: start the
    /// built-in sandbox.
    std::string backend;
    /// A CA certificate (PEM) to trust for `backend`. Absolute when set.
    std::filesystem::path caFile;
    /// The script to run ("-": standard input); empty: the console.
    std::string script;
    /// Arguments after "--", passed to the app (such as "--uitesting").
    std::vector<std::string> launchArguments;
    /// Start from an empty container (a reinstall: the keychain stays).
    bool fresh = false;
    /// Device facts to set, "KEY=VALUE" (platform/system/SystemSettings.hpp).
    std::vector<std::string> deviceSettings;
    /// Settings of the built-in sandbox made before the launch, as a
    /// script's head gives them ("sandboxSetting KEY VALUE"): a backend in
    /// trouble from the launch's first request on.
    std::vector<std::pair<std::string, std::string>> sandboxSettings;
    /// Keys of the app's Info.plist to set, "KEY=JSON": the app as built
    /// with those flags ("SettingsManager.useAdaBot=true"). The host's own
    /// keys (the backend's addresses) are not changed by them.
    std::vector<std::string> infoSettings;
    /// Keys of the app's standard user defaults to set before the launch,
    /// "KEY=JSON" (a Boolean, a number or a text), as an earlier install or
    /// a developer switch left them
    /// ("secret_menu_shouldForceLegalAcceptedBeforeZntStatus=true").
    std::vector<std::string> defaultsSettings;
    /// The wall time the app's dates start at ("2026-12-17T12:00:00Z");
    /// empty: the real time of the start.
    std::optional<std::chrono::system_clock::time_point> startTime;
    /// Also print the app's log on standard error as it comes (it always
    /// goes to DATA/app.log).
    bool verbose = false;
};

/// The head of a script: the launch settings it starts with, read before the
/// app launches (blank lines and comments between them skipped), and the
/// first line after them.
struct ScriptHead {
    /// The lines read, the first command's included.
    int linesRead = 0;
    /// The first line that is not a launch setting; nothing at the end.
    std::optional<std::string> firstCommand;
    /// What is wrong with a launch setting ("LINE: message"); empty when
    /// nothing is.
    std::string error;
};

/// Reads a script's launch settings into `options`: `device KEY=VALUE`,
/// `info KEY=JSON` and `time YYYY-MM-DDTHH:MM:SSZ`, as --device, --info and
/// --time (after those of the command line, so a script's own win), until
/// the first other command.
ScriptHead readScriptHead(std::istream& in, HostOptions& options);

/// Whether `name` is a launch setting's command (device, info, time).
bool isLaunchSetting(std::string_view name);

/// "YYYY-MM-DDTHH:MM:SSZ" as a time point; nothing for any other text.
std::optional<std::chrono::system_clock::time_point> parseStartTime(const std::string& text);

/// The default data root: $XDG_DATA_HOME/quorvo, else ~/.local/share/quorvo.
/// Empty when neither variable is set.
std::filesystem::path defaultDataRoot();

/// Parses the command line. Relative paths are resolved once, against the
/// current directory. Returns the options, or the exit status when the host
/// should stop now (help and version on `out`, errors on `err`).
std::variant<HostOptions, int> parseHostOptions(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err);

/// Boots the platform and runs the console or the script; returns the exit
/// status.
int runHost(const HostOptions& options);

}  // namespace quorvo::host
