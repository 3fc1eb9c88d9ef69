#include <fmt/core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "HostOptions.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/system/SystemSettings.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::host {
namespace {

std::filesystem::path defaultContainer() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "quorvo" / "container";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "quorvo" / "container";
    }
    return std::filesystem::temp_directory_path() / "quorvo-container";
}

int runCommands(std::istream& in, bool interactive) {
    std::string line;
    if (interactive) std::cout << "> " << std::flush;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command.empty() || command[0] == '#') {
        } else if (command == "quit" || command == "exit") {
            return 0;
        } else if (command == "help") {
            std::cout << "commands: help, settle, quit\n";
        } else if (command == "settle") {
            platform::mainExecutor().runUntilIdle();
        } else {
            std::cout << "unknown command: " << command << "\n";
            if (!interactive) return 2;
        }
        if (interactive) std::cout << "> " << std::flush;
    }
    return 0;
}

}  // namespace

int runHost(const HostOptions& options) {
    std::filesystem::path container =
        options.container.empty() ? defaultContainer() : std::filesystem::path(options.container);
    std::error_code ec;
    std::filesystem::create_directories(container, ec);
    if (ec) {
        std::cerr << fmt::format("quorvo: cannot create container {}: {}\n", container.string(),
                                 ec.message());
        return 1;
    }
    // The keychain lives beside the container, not in it: a reinstall (a new
    // container) keeps it, as on the device.
    for (const auto& setting : options.deviceSettings) {
        const auto equals = setting.find('=');
        std::string error = "expected KEY=VALUE";
        if (equals == std::string::npos ||
            !platform::system::applySystemSetting(setting.substr(0, equals), setting.substr(equals + 1), error)) {
            std::cerr << fmt::format("quorvo: --device {}: {}\n", setting, error);
            return 2;
        }
    }
    platform::setWorldPaths({container, container.parent_path() / "keychain"});
    platform::FileManager::prepareContainer();
    platform::console::print(fmt::format("quorvo: container {}", container.string()));

    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
    std::string backend = options.backend;
    if (backend.empty()) {
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(
            quorvo::sandbox::Options{container.parent_path() / "sandbox", 0, true});
        try {
            sandbox->start();
        } catch (const std::exception& e) {
            std::cerr << "quorvo: cannot start the sandbox backend: " << e.what() << "\n";
            return 1;
        }
        platform::net::setTrustedCAFile(sandbox->caFile());
        backend = sandbox->baseURL();
    }
    platform::console::print(fmt::format("quorvo: backend {}", backend));
    if (!options.script.empty()) {
        std::ifstream file(options.script);
        if (!file) {
            std::cerr << "quorvo: cannot open script " << options.script << "\n";
            return 1;
        }
        return runCommands(file, false);
    }
    return runCommands(std::cin, true);
}

}  // namespace quorvo::host
