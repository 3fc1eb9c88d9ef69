// quorvo-sandbox: the local backend as a program of its own.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <csignal>
#include <iostream>

#include "sandbox/Sandbox.hpp"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    quorvo::sandbox::Options options;
    std::string dataDirectory = "sandbox-data";
    CLI::App app{"quorvo-sandbox: the local Quorvo backend (HTTPS on 127.0.0.1)"};
    app.add_option("--data", dataDirectory, "Directory for the CA, certificate and database");
    app.add_option("--port", options.port, "Port to listen on (0: any free port)");
    CLI11_PARSE(app, argc, argv);
    options.dataDirectory = dataDirectory;

    quorvo::sandbox::Sandbox sandbox(options);
    try {
        sandbox.start();
    } catch (const std::exception& e) {
        std::cerr << "quorvo-sandbox: " << e.what() << "\n";
        return 1;
    }
    std::cout << fmt::format("quorvo-sandbox listening on {}\nCA certificate: {}\n", sandbox.baseURL(),
                             sandbox.caFile().string())
              << std::flush;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    sigset_t none;
    sigemptyset(&none);
    while (!stopRequested) sigsuspend(&none);
    sandbox.stop();
    return 0;
}
