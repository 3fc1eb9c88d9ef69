// quorvo: the headless host. It boots the platform (container directory,
// clock, main loop), launches the application and drives it from the console
// or a script.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HostOptions.hpp"
#include "Version.hpp"
#include "platform/core/Console.hpp"

int main(int argc, char** argv) {
    using namespace quorvo::host;
    HostOptions options;
    CLI::App app{"quorvo: the Quorvo call recorder, headless, against the local sandbox backend"};
    app.set_version_flag("--version", std::string("quorvo ") + kVersion);
    app.add_option("--container", options.container,
                   "App container directory (created when missing; reused across runs)");
    app.add_option("--backend", options.backend,
                   "Base URL of a running backend instead of the built-in sandbox");
    app.add_option("--script", options.script, "Run the commands of FILE, then exit");
    app.add_option("--device", options.deviceSettings,
                   "Set a device fact, KEY=VALUE (system_version, tracking_status, tracking_answer, "
                   "advertising_identifier, identifier_for_vendor, attribution_token, attribution_error)");
    app.allow_extras();  // launch arguments such as --uitesting pass through
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    options.launchArguments = app.remaining();
    return runHost(options);
}
