// quorvo-sandbox: the local backend as a program of its own.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <pthread.h>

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

    // The stop signals stay blocked, in the server's threads too (they
    // inherit the mask), except inside the main thread's sigsuspend: a signal
    // that came between the check of the flag and the wait, or went to
    // another thread, would be lost, and the sandbox would never stop.
    sigset_t stopSignals, waiting;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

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
    while (!stopRequested) sigsuspend(&waiting);
    sandbox.stop();
    return 0;
}
