// quorvo-sandbox: the local backend as a program of its own.
//
//   quorvo-sandbox [--data DIR] [--port N] [--quiet] [--show-codes] [--library-calls N]   serve until Ctrl-C
//                  [--handshake-timeout S] [--head-timeout S] [--idle-timeout S] [--body-timeout S]
//                  [--min-body-rate BYTES] [--max-connections N]
//   quorvo-sandbox state [--data DIR] [PHONE]          what is stored (for one person)
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "platform/core/PrivateFiles.hpp"
#include "sandbox/Database.hpp"
#include "sandbox/LibraryCalls.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/StateListing.hpp"

namespace {

constexpr const char* kVersion = QUORVO_VERSION;
constexpr const char* kHint = "Run quorvo-sandbox --help for the options.\n";

// The handler does nothing but set this flag, because little else is allowed inside a signal
// handler; volatile makes the waiting loop read it afresh each time.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

// $XDG_DATA_HOME/quorvo-sandbox, else ~/.local/share/quorvo-sandbox.
std::filesystem::path defaultDataDirectory() {
    // A relative XDG_DATA_HOME is ignored, as the base directory rules ask: with "data" there and
    // HOME=/home/me the result is /home/me/.local/share/quorvo-sandbox. With neither variable
    // usable the path is empty, which main reports unless --data is given.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "quorvo-sandbox";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "quorvo-sandbox";
    }
    return {};
}

// Runs the server until SIGINT or SIGTERM and returns the exit status: 0 after a stop, 1 when it
// cannot start. The callbacks and the signal mask must be in place before the sandbox is made and
// started.
int serve(quorvo::sandbox::Options options, bool quiet, bool showCodes) {
    // Shared by both callbacks so that their lines do not mix. They hold it by reference, so it
    // must stay declared before the sandbox, which is then destroyed first.
    std::mutex logMutex;
    // The codes are the phone's text messages: shown on this terminal only
    // when asked for, and never logged.
    if (showCodes) {
        options.onCodeSent = [&logMutex](const std::string& phone, const std::string& code) {
            std::lock_guard lock(logMutex);
            std::cout << fmt::format("text message to {}: your code is {}", phone, code) << std::endl;
        };
    }
    // The database, the CA's key and the audio files are the user's alone.
    platform::keepNewFilesPrivate();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDirectory, ec);
    // Only a warning: the first path that could not be restricted is named and serving goes on.
    if (const auto open = platform::makePrivate(options.dataDirectory); !open.empty()) {
        std::cerr << fmt::format("quorvo-sandbox: {}: the file system keeps no file modes ({} stays readable by other users)\n",
                                 options.dataDirectory.string(), open.front().string());
    }
    // With --quiet the callback is left unset, so no line is formatted at all. This does not
    // affect --show-codes, which has its own callback.
    if (!quiet) {
        options.onServed = [&logMutex](const quorvo::sandbox::ServedRequest& served) {
            std::lock_guard lock(logMutex);
            std::cout << quorvo::sandbox::formatServedRequest(served) << std::endl;
        };
    }
    // The stop signals stay blocked, in the server's threads too (they
    // inherit the mask), except inside the main thread's sigsuspend: a signal
    // that came between the check of the flag and the wait, or went to
    // another thread, would be lost, and the sandbox would never stop.
    sigset_t stopSignals, waiting;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Saves the mask the process came with in waiting. The two signals are then taken out of it,
    // so the wait lets them in even if the parent process had them blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    // A stop signal that arrives before this is already blocked and stays pending; it reaches the
    // handler at the first wait instead of ending the process by default.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    quorvo::sandbox::Sandbox sandbox(options);
    try {
        sandbox.start();
    } catch (const std::exception& e) {
        std::cerr << "quorvo-sandbox: " << e.what() << "\n";
        return 1;
    }
    std::cout << fmt::format(
                     "quorvo-sandbox listening on {}\n"
                     "data: {}\n"
                     "CA certificate: {}\n"
                     "demo login: phone +15555550100, code 123456 (request the code first;"
                     " --show-codes shows every other phone's)\n",
                     sandbox.baseURL(), options.dataDirectory.string(), sandbox.caFile().string())
              << std::flush;
    while (!stopRequested) sigsuspend(&waiting);
    // Reached only once the flag is set. The wait above also returns after any other handled
    // signal, which is why it sits in a loop.
    sandbox.stop();
    return 0;
}

// Prints every user when the phone is empty, else the one person. Missing data, an unknown number
// and a database error each give a message on the error stream and status 1.
int showState(const std::filesystem::path& dataDirectory, const std::string& phone) {
    const auto file = dataDirectory / "sandbox.sqlite";
    // Tested before the database is opened, so a mistyped directory gets a plain answer.
    if (!std::filesystem::is_regular_file(file)) {
        std::cerr << "quorvo-sandbox: no sandbox data in " << dataDirectory.string() << "\n";
        return 1;
    }
    try {
        quorvo::sandbox::Database db(file);
        if (phone.empty()) {
            std::cout << quorvo::sandbox::listUsers(db);
            return 0;
        }
        auto described = quorvo::sandbox::describeUser(db, phone);
        if (!described) {
            std::cerr << "quorvo-sandbox: no user with the phone number " << phone << "\n";
            return 1;
        }
        std::cout << *described;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "quorvo-sandbox: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// Reads the options, settles the data directory, then either lists the state or serves. Status 2
// means the command line or the environment was not usable; 1 is left to the work itself.
int main(int argc, char** argv) {
    quorvo::sandbox::Options options;
    std::string dataDirectory;
    bool quiet = false;
    std::string phone;
    const auto defaultData = defaultDataDirectory();

    CLI::App app{"quorvo-sandbox: the local Quorvo backend (HTTPS on 127.0.0.1, state in SQLite)"};
    app.set_version_flag("--version", std::string("quorvo-sandbox ") + kVersion);
    // Zero subcommands is allowed and means serve; the only one there is, state, lists and exits.
    app.require_subcommand(0, 1);
    app.footer("Reset: stop the sandbox and delete its data directory.");
    // The default is given here only as text for the help. The variable stays empty when the
    // option is absent, and that is how the fallback after parsing knows to step in.
    app.add_option("--data", dataDirectory, "Directory for the CA, the certificate and the database")
                     ->type_name("DIR")
                     ->default_str(defaultData.empty() ? "$XDG_DATA_HOME/quorvo-sandbox" : defaultData.string());
    app.add_option("--port", options.port, "Port to listen on (0: any free port)")
        ->type_name("PORT")
        ->capture_default_str();
    app.add_flag("-q,--quiet", quiet, "Do not log each request (method, path, status, time)");
    bool showCodes = false;
    app.add_flag("--show-codes", showCodes,
                 "Show each code sent by SMS or call on this terminal, as the phone would (never logged)");
    // Set before the options are added, because capture_default_str copies the value of that
    // moment into the help text.
    options.keptRequests = 0;  // a long-running server keeps no request bodies
    options.prepareAudioAtStart = true;
    app.add_option("--keep-requests", options.keptRequests, "How many recent requests to keep in memory (0: none)")
        ->capture_default_str();
    // The time-outs in seconds; the cap on connections.
    double handshakeSeconds = 10, headSeconds = 10, idleSeconds = 60, bodySeconds = 20;
    // The lower limit of a thousandth of a second, here and on the other time-outs, is one
    // millisecond, so a value that passes cannot become zero when converted below.
    app.add_option("--handshake-timeout", handshakeSeconds, "Seconds a connection has for its TLS handshake")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--head-timeout", headSeconds,
                   "Seconds a request has for its start line and header fields, from its first byte")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--idle-timeout", idleSeconds,
                   "Seconds a kept-alive connection may wait for its next request (and a body or reply may stall)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str();
    app.add_option("--body-timeout", bodySeconds,
                   "Seconds a request body has from the end of its head, one more for each --min-body-rate bytes "
                   "received; past it the request is answered 408")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str();
    app.add_option("--min-body-rate", options.minimumBodyRate,
                   "Bytes of a request body that earn it one more second (0: the body time-out alone)")
        ->type_name("BYTES")
        ->capture_default_str();
    // The range starts at 1, since a cap of zero would leave no room for any connection.
    app.add_option("--max-connections", options.maxConnections,
                   "Connections served at once (fewer under a low descriptor limit); at the cap a new connection "
                   "takes the place of the one waiting longest for a request, else a few more are answered 503 and "
                   "the rest closed")
        ->type_name("N")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str();
    // Zero is a count the user may ask for, so -1 marks an option that was not given; the range
    // check keeps -1 from being typed in.
    int libraryCalls = -1;
    app.add_option("--library-calls", libraryCalls,
                   "Give the library account (+15555550102) N calls in all at the start (200 when it is new)")
        ->type_name("N")
        ->check(CLI::Range(0, quorvo::sandbox::maxLibraryCalls));
    auto* state = app.add_subcommand("state", "List what is stored: every user, or everything for one phone number");
    state->add_option("PHONE", phone, "Phone number of the person, such as +15555550100");
    // Bound to the same variable as the main --data, so the directory can be named before or after
    // the word state.
    state->add_option("--data", dataDirectory, "Directory of the sandbox's data")->type_name("DIR");

    try {
        // CLI11 reports --help and --version as exceptions derived from ParseError. Their handlers
        // must come first, or asking for help would end as an error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "quorvo-sandbox: " << e.what() << "\n" << kHint;
        return 2;
    }

    // An empty --data counts as not given. If the default is empty too there is nowhere to keep
    // the data, and the program stops before touching any file.
    if (dataDirectory.empty()) dataDirectory = defaultData.string();
    if (dataDirectory.empty()) {
        std::cerr << "quorvo-sandbox: neither XDG_DATA_HOME nor HOME is set: give --data DIR\n" << kHint;
        return 2;
    }
    // Made absolute so the messages show the full place: "../d" given in /home/me/work becomes
    // /home/me/d. The ".." is removed from the text alone, without following symbolic links.
    options.dataDirectory = std::filesystem::absolute(dataDirectory).lexically_normal();
    // Without the option the field keeps its own default.
    if (libraryCalls >= 0) options.libraryCalls = libraryCalls;
    // Adding a half before the cut rounds to the nearest millisecond: 0.0016 s gives 1.6 + 0.5 =
    // 2.1, so 2 ms, and the smallest allowed 0.001 s gives 1 ms.
    const auto milliseconds = [](double seconds) {
        return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000 + 0.5));
    };
    options.handshakeTimeout = milliseconds(handshakeSeconds);
    options.requestHeadTimeout = milliseconds(headSeconds);
    options.idleTimeout = milliseconds(idleSeconds);
    options.requestBodyTimeout = milliseconds(bodySeconds);
    // Decided only here because state needs the same directory rules as serving; the time-outs
    // just set play no part in it.
    if (state->parsed()) return showState(options.dataDirectory, phone);
    return serve(std::move(options), quiet, showCodes);
}
