#include <pthread.h>

#include <csignal>
#include <fcntl.h>
#include <fmt/core.h>
#include "platform/foundation/NlohmannJSON.hpp"
#include <openssl/evp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <expected>
#include <utility>

#include "Console.hpp"
#include "EditLineSource.hpp"
#include "PushDelivery.hpp"
#include "QuorvoLaunch/AppDelegate.hpp"
#include "Termination.hpp"
#include "QuorvoLaunch/AppSetup.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "Version.hpp"
#include "host/AppBundle.hpp"
#include "host/AppLog.hpp"
#include "host/CommandInterpreter.hpp"
#include "host/HostOptions.hpp"
#include "host/StartupCosts.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/CurlOpening.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/system/SystemSettings.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/SystemPermissionAlerts.hpp"
#include "platform/services/FirebaseAuth.hpp"
#include "platform/services/GoogleSignIn.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/system/Telephony.hpp"
#include "sandbox/PhoneLine.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/SettingRanges.hpp"
#include "platform/core/PrivateFiles.hpp"
#include "sandbox/LegalDocuments.hpp"
#include "sandbox/LibraryCalls.hpp"
#include "sandbox/RemoteConfiguration.hpp"

namespace quorvo::host {
namespace {

// A folder an option names, created when missing; a path that cannot be
// one is a bad value of that option.
bool makeDirectory(const std::filesystem::path& dir, std::string_view option) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << fmt::format("quorvo: {} {}: cannot create the folder: {}\nRun quorvo --help for the options.\n",
                                 option, dir.string(), ec.message());
        return false;
    }
    return true;
}

// Takes the group's and others' permissions off the data root and the
// container (when it lies elsewhere) and says so where they do not hold: a
// file system that keeps no modes leaves the files readable by every user
// of the machine, and the host goes on (the files are where the user put
// them).
void warnWhereModesDoNotHold(const std::filesystem::path& dataRoot, const std::filesystem::path& container) {
    std::vector<std::filesystem::path> roots{dataRoot};
    const auto relative = container.lexically_relative(dataRoot);
    if (relative.empty() || *relative.begin() == "..") roots.push_back(container);
    for (const auto& root : roots) {
        const auto open = platform::makePrivate(root);
        if (open.empty()) continue;
        std::cerr << fmt::format(
            "quorvo: {}: the file system keeps no file modes ({} and {} more stay readable by other users): "
            "keep the data on a file system that does\n",
            root.string(), open.front().string(), open.size() - 1);
    }
}

// One host at a time on a data root: a second one would share the keychain,
// the sandbox's database and the container with the first and overwrite what
// it writes. The lock is the kernel's advisory lock on DATA/lock, held while
// the process lives (so a crash releases it too); the file names the holder.
// The container is locked the same way, on its folder itself (the app's files
// stay the app's alone): a second host given the same container through
// another data root is refused too.
class FolderLock {
public:
    /// The lock of the data root, or what keeps it (another process holds it).
    static std::expected<FolderLock, std::string> dataRoot(const std::filesystem::path& dataRoot) {
        const auto file = dataRoot / "lock";
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return std::unexpected(fmt::format("cannot open {}: {}", file.string(), std::strerror(errno)));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            char holder[32] = {};
            const auto n = ::pread(fd, holder, sizeof holder - 1, 0);
            std::string pid(holder, n > 0 ? static_cast<std::size_t>(n) : 0);
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            ::close(fd);
            return std::unexpected(
                reason == EWOULDBLOCK
                    ? fmt::format("the data root {} is in use by another quorvo{}: leave it first, or give "
                                  "another --data DIR",
                                  dataRoot.string(), pid.empty() ? "" : fmt::format(" (process {})", pid))
                    : fmt::format("cannot lock {}: {}", file.string(), std::strerror(reason)));
        }
        const auto pid = fmt::format("{}\n", ::getpid());
        const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) >= 0;
        (void)noted;  // the lock holds without the note of its holder
        return FolderLock(fd);
    }
    /// The lock of an app container (an existing folder), or what keeps it.
    static std::expected<FolderLock, std::string> container(const std::filesystem::path& container) {
        const int fd = ::open(container.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(fmt::format("cannot open the container {}: {}", container.string(), std::strerror(errno)));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            ::close(fd);
            return std::unexpected(
                reason == EWOULDBLOCK
                    ? fmt::format("the container {} is in use by another quorvo: leave it first, or give another "
                                  "--container DIR",
                                  container.string())
                    : fmt::format("cannot lock the container {}: {}", container.string(), std::strerror(reason)));
        }
        return FolderLock(fd);
    }
    FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

// The built-in sandbox plays the phone network: the phone's calls to the
// recording line connect there and become recordings when they end.
// The phone's own number is the one --device phone_number= gave; without
// it, the number of the user signed in on the phone (the user whose session
// the app holds), and the demo user's while nobody is.
class SandboxPhoneNetwork : public platform::system::PhoneNetwork {
public:
    SandboxPhoneNetwork(quorvo::sandbox::Sandbox& sandbox, bool numberGiven)
        : sandbox_(sandbox), numberGiven_(numberGiven) {}
    std::expected<std::string, std::string> placeCall(const std::string& caller, const std::string& number) override {
        return quorvo::sandbox::placeCall(sandbox_, numberGiven_ ? caller : signedInNumber().value_or(caller), number);
    }
    std::expected<void, std::string> endCall(const std::string& callID, double seconds,
                                             const std::optional<std::filesystem::path>& speech) override {
        auto stored = quorvo::sandbox::endCall(sandbox_, callID, seconds, speech);
        if (!stored) return std::unexpected(stored.error());
        return {};
    }

private:
    std::optional<std::string> signedInNumber() const {
        const auto session = quorvo::sdk::QuorvoSDK::shared()->currentSession();
        if (!session || !session->token) return std::nullopt;
        return quorvo::sandbox::subscriberNumberOfSession(sandbox_, *session->token);
    }

    quorvo::sandbox::Sandbox& sandbox_;
    bool numberGiven_;
};

// The app runs on virtual time: the clock moves only when a command moves it
// (advance, settle, wait), so a script runs the same way every time. Dates
// start at the real time of the start, or at the time --time gives.
// While the clock stands, a command waits in real time for outside work (a
// transfer, the sandbox's reply) to hand on its result. That work meets a
// real disk and network: on a loaded machine a reply that flushes its writes
// can take seconds, and that is no deadlock. So the app waits as long as a
// request may take by its session's time-out before it reports one, not the
// ten seconds a unit test allows its in-memory work.
void bootVirtualTime(std::optional<std::chrono::system_clock::time_point> start) {
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    platform::Runtime::setWatchdog(std::chrono::milliseconds(
        static_cast<long long>(platform::net::URLSessionConfiguration{}.timeoutIntervalForRequest * 1000)));
    platform::Runtime::manualClock()->setWallTime(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(start.value_or(std::chrono::system_clock::now())));
}

// What the first screens and the launch's first requests use first is made
// ready on a thread beside the launch (as libcurl is): OpenSSL's start and
// table of ciphers, which the keychain's first decryption looks its cipher
// up in, at once; once the device's settings are applied and the app's
// bundle is in place, the bundle's image catalogue and ICU's formatter of
// the machine-readable dates the first requests write. All are kept for the
// process; a use that comes first waits for their locks, as it would for
// the work. (The dates the launch reads, in those fixed forms, need no ICU.) The thread is made before libcurl starts loading: while the
// loader maps libcurl's libraries it holds the lock every new thread's start
// takes, and a thread made then would hold up the launch until it is done.
class WarmingThread {
public:
    WarmingThread()
        : thread_([this](std::stop_token stop) {
              EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
              {
                  std::unique_lock lock(mutex_);
                  if (!begun_.wait(lock, stop, [this] { return go_; })) return;  // the host ended first
              }
              (void)platform::ui::Image::assetNames();
              (void)platform::DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ssZ", *platform::TimeZone::make("UTC"))
                  .string(platform::Date::withTimeIntervalSince1970(0));
          }) {}

    // The settings are applied and the bundle is in place: the rest starts.
    void begin() {
        {
            std::lock_guard lock(mutex_);
            go_ = true;
        }
        begun_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any begun_;
    bool go_ = false;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

// The script the host runs (a file, or standard input given as "-" or
// piped), whose launch settings were read before the launch.
struct Script {
    std::ifstream file;
    std::istream* in = nullptr;
    std::string name;
    ScriptHead head;
};

// The host's start, step by step, in the order a phone starts an app: the
// options and the script's launch settings, the data root and its locks,
// the backend (the built-in sandbox or the one --backend names), the device
// (the app's bundle, its defaults, the services it talks to), the app's
// launch up to its first settled screen, and then the console. Each step
// answers the exit status to stop with, or nothing to go on.
//
// What a step sets up stays for the rest of the run, in the members below;
// they are declared in the order the steps make them, so they go in the
// reverse order at the end (the app before the sandbox, the sandbox before
// the locks, the warming thread last).
class HostStart {
public:
    explicit HostStart(const HostOptions& given) : options_(given) {}
    HostStart(const HostStart&) = delete;
    HostStart& operator=(const HostStart&) = delete;

    int run() {
        for (auto step : {&HostStart::readScriptAndDeviceSettings, &HostStart::takeDataRoot,
                          &HostStart::startBackend, &HostStart::prepareDevice, &HostStart::launchApp}) {
            if (const auto stop = (this->*step)()) return *stop;
        }
        const int status = runConsole();
        // However the commands ended (quit, the end of the input, Ctrl-C, a
        // signal), the app ends as the system ends it: told that it
        // terminates, which keeps a memo being recorded.
        platform::app::Application::shared()->terminate();
        platform::system::Telephony::setNetwork(nullptr);  // the sandbox goes before the phone's state
        if (terminationSignal != 0) return 128 + terminationSignal;
        return status;
    }

private:
    using Stop = std::optional<int>;

    // libcurl loads on a thread of its own, beside the host's start, and is
    // in place before the app launches: while the loader maps its thirty-odd
    // libraries it holds the locks that a new thread's start and a thread's
    // first thread-local object take, which the launch would otherwise wait
    // for one by one. It starts loading at once, unless the built-in sandbox
    // is to make its database (a new data folder): that sandbox's threads
    // start first, before the loader holds those locks, so that making the
    // database goes on beside the rest of the start rather than after it.
    void openCurl() {
        if (!curlOpening_.joinable()) curlOpening_ = platform::net::openCurlInBackground();
    }

    // The options: a script's launch settings (device facts, Info.plist keys,
    // the clock) are read before anything is set up; piped input is a script
    // too. Then the device's facts the options give.
    Stop readScriptAndDeviceSettings() {
        if (options_.script == "-" || (options_.script.empty() && !isatty(STDIN_FILENO))) {
            script_.in = &std::cin;
            script_.name = "<stdin>";
        } else if (!options_.script.empty()) {
            script_.file.open(options_.script);
            if (!script_.file) {
                std::cerr << "quorvo: cannot open the script " << options_.script << "\n";
                return 2;
            }
            script_.in = &script_.file;
            script_.name = options_.script;
        }
        if (script_.in) {
            script_.head = readScriptHead(*script_.in, options_);
            if (!script_.head.error.empty()) {
                std::cerr << script_.name << ":" << script_.head.error << "\n";
                return CommandInterpreter::exitInvalid;
            }
        }
        for (const auto& setting : options_.deviceSettings) {
            const auto equals = setting.find('=');
            std::string error = "expected KEY=VALUE";
            const std::string key = equals == std::string::npos ? std::string() : setting.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : setting.substr(equals + 1);
            if (equals == std::string::npos || !applyDeviceSetting(key, value, error)) {
                std::cerr << fmt::format("quorvo: --device {}: {}\nRun quorvo --help for the options.\n", setting, error);
                return 2;
            }
        }
        std::error_code ec;
        if (!options_.backend.empty() || std::filesystem::exists(options_.dataRoot / "sandbox" / "sandbox.sqlite", ec)) {
            openCurl();
        }
        return std::nullopt;
    }

    // The data root and the container, each locked for this host (emptied
    // first with --fresh), the virtual clock, the app's log and the paths of
    // the phone's world.
    Stop takeDataRoot() {
        // What the phone keeps (container, keychain, the sandbox's database, logs)
        // is the user's alone, whatever the umask the host was started with.
        platform::keepNewFilesPrivate();
        if (!makeDirectory(options_.dataRoot, "--data")) return 2;
        auto lock = FolderLock::dataRoot(options_.dataRoot);
        if (!lock) {
            std::cerr << "quorvo: " << lock.error() << "\n";
            return 1;
        }
        dataRootLock_.emplace(std::move(*lock));
        if (!makeDirectory(options_.container, "--container")) return 2;
        auto containerLock = FolderLock::container(options_.container);
        if (!containerLock) {
            std::cerr << "quorvo: " << containerLock.error() << "\n";
            return 1;
        }
        containerLock_.emplace(std::move(*containerLock));
        // Emptied only once this host holds the container: never under another's
        // feet. The folder itself stays: its lock is this host's.
        if (options_.fresh) {
            std::error_code ec;
            std::vector<std::filesystem::path> entries;
            for (auto it = std::filesystem::directory_iterator(options_.container, ec);
                 !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
                entries.push_back(it->path());
            }
            for (const auto& entry : entries) {
                if (!ec) std::filesystem::remove_all(entry, ec);
            }
            if (ec) {
                std::cerr << fmt::format("quorvo: cannot empty the container {}: {}\n", options_.container.string(),
                                         ec.message());
                return 1;
            }
        }
        // An earlier run under a wider umask may have left files others can read.
        warnWhereModesDoNotHold(options_.dataRoot, options_.container);
        bootVirtualTime(options_.startTime);
        // From here on what the app and its libraries log goes to its log file
        // (and to standard error with --verbose); the host's own lines do not.
        appLog_.emplace(options_.dataRoot / "app.log", options_.verbose);
        // The keychain lives outside the container: a new container (a reinstall)
        // keeps it, as on the device.
        platform::setWorldPaths({options_.container, options_.dataRoot / "keychain"});
        platform::FileManager::prepareContainer();
        std::cerr << fmt::format("quorvo: container {}\n", options_.container.string());
        StartupCosts::process().phaseEnded("dataRoot");
        return std::nullopt;
    }

    // The backend: the built-in sandbox, started on a free loopback port
    // (its certificates and database made on its own thread while the app
    // launches), unless --backend names another.
    Stop startBackend() {
        backend_ = options_.backend;
        if (backend_.empty()) {
            quorvo::sandbox::Options sandboxOptions{options_.dataRoot / "sandbox", 0, true};
            // Its certificates too are made on its own thread, beside the launch.
            sandboxOptions.certificatesInBackground = true;
            // The sandbox's world keeps the app's time: a meeting "today" and a
            // call just made fall on the app's day, whatever the real date.
            // A phone clock the user has set (`clock`) leaves the network's time.
            sandboxOptions.clock = [clock = platform::Runtime::manualClock()] {
                return clock->wallNow() - phoneClockShift();
            };
            // Its lockouts and send windows run on the app's uptime, which a
            // clock set on the phone does not move.
            sandboxOptions.uptime = [clock = platform::Runtime::manualClock()] { return clock->now().time_since_epoch(); };
            // and the phone's zone: "today" is the user's day, 9:30 their 9:30
            // (the sandbox checks the name where it uses it, so that the start
            // does not open the zone data before the sandbox is on its way).
            sandboxOptions.timeZone = platform::readDeviceProfile([](const auto& p) { return p.timeZoneIdentifier; });
            sandbox_ = std::make_unique<quorvo::sandbox::Sandbox>(std::move(sandboxOptions));
            StartupCosts::process().sandboxCpuTime = [raw = sandbox_.get()] { return raw->serverCpuTime(); };
            for (const auto& [key, value] : options_.sandboxSettings) sandbox_->setSetting(key, value);
            // It listens at once and makes its certificates and database on its
            // own thread while the app launches: the launch's requests wait in
            // its queue.
            try {
                sandbox_->startInBackground();
            } catch (const std::exception& e) {
                std::cerr << "quorvo: cannot start the sandbox backend: " << e.what() << "\n";
                return 1;
            }
            // The file may still be being made: the first handshake waits for it.
            platform::net::setTrustedCAFile(sandbox_->caFile(), [raw = sandbox_.get()] { raw->waitUntilReady(); });
            backend_ = sandbox_->baseURL();
            // The phone is the signed-in user's unless --device phone_number=... says otherwise.
            const bool numberGiven = !platform::system::Telephony::ownNumber().empty();
            platform::system::Telephony::setNetwork(std::make_shared<SandboxPhoneNetwork>(*sandbox_, numberGiven));
            if (!numberGiven) platform::system::Telephony::setOwnNumber(quorvo::sandbox::demoSubscriberNumber());
        } else if (!options_.caFile.empty()) {
            platform::net::setTrustedCAFile(options_.caFile);
        }
        StartupCosts::process().phaseEnded("sandbox");
        openCurl();
        std::cerr << fmt::format("quorvo: backend {}\nquorvo: the app's log goes to {}\n", backend_,
                                 appLog_->opened() ? appLog_->file().string()
                                                   : appLog_->file().string() + " (which cannot be written: `log` shows it)");
        return std::nullopt;
    }

    // The device the app launches on: its bundle (the resources shipped
    // beside the program), the user defaults the options give, the services
    // the app and the phone talk to pointed at the backend, the system's
    // permission alerts.
    Stop prepareDevice() {
        std::error_code programError;
        const auto shipped = std::filesystem::read_symlink("/proc/self/exe", programError).parent_path() / "Quorvo.app";
        if (!prepareAppBundle(options_.dataRoot, programError ? std::filesystem::path() : shipped, backend_,
                              options_.infoSettings)) {
            return 1;
        }
        // The user defaults asked for (checked as a Boolean, number or text there),
        // in the app's own suite, which the bundle names.
        for (const auto& setting : options_.defaultsSettings) {
            const auto equals = setting.find('=');
            const auto value = nlohmann::json::parse(setting.substr(equals + 1));
            const auto key = setting.substr(0, equals);
            auto defaults = platform::UserDefaults::standard();
            if (value.is_boolean()) defaults->set(platform::PropertyList(value.get<bool>()), key);
            else if (value.is_number_integer()) defaults->set(platform::PropertyList(value.get<long long>()), key);
            else if (value.is_number()) defaults->set(platform::PropertyList(value.get<double>()), key);
            else defaults->set(platform::PropertyList(value.get<std::string>()), key);
        }
        curlOpening_.join();  // libcurl is in place before the app launches
        StartupCosts::process().phaseEnded("bundle");
        StartupCosts::process().launchBegan();
        warming_.begin();
        // The backend also plays the identity provider of the phone sign-in.
        platform::services::Auth::setEndpoint(backend_);
        // ... and the calendar provider's sign-in.
        platform::services::GIDSignIn::setEndpoint(backend_);
        // ... and the push service the phone collects its notifications from,
        // which runs the app's notification service extension on them.
        platform::services::PushServiceConnection::shared().setEndpoint(backend_);
        installNotificationServiceExtension(shippedExtensionResources());

        quorvo::app::pointServicesAt(backend_);
        platform::updateDeviceProfile([this](platform::DeviceProfile& profile) {
            profile.launchArguments = options_.launchArguments;
        });
        // The system's permission prompts wait for the person at the console
        // (`permission NAME ANSWER`, or a tap on the alert's button).
        platform::ui::SystemPermissionAlerts::install();
        // ... and the notifications it presents show as the system's banners.
        platform::ui::NotificationBanners::install();
        return std::nullopt;
    }

    // The application launches as on the device: the delegate runs the
    // start-up sequence (the splash screen first) and the app becomes
    // active, up to its first screen; then the sandbox's start is waited for
    // and the launch's requests are answered until it settles.
    Stop launchApp() {
        auto& costs = StartupCosts::process();
        ui_.emplace();
        // The launch changes many defaults one after another: each suite's file
        // is written once the first screen shows, not once per change.
        std::optional<platform::UserDefaults::DeferredWrites> launchWrites(std::in_place);
        app_ = quorvo::app::AppDelegate::make();
        costs.phaseEnded("services");
        app_->didFinishLaunching();
        auto& launch = costs.phaseEnded("didFinishLaunching");
        for (const auto& step : app_->launchSteps) launch.steps.push_back({step.name, step.seconds, {}});
        app_->didBecomeActive();
        costs.phaseEnded("didBecomeActive");
        // The first screen is on show once the key window's root has appeared;
        // the launch's requests and uploads go on behind it until it settles.
        const auto firstScreenShown = [] {
            const auto* window = platform::ui::Window::keyWindow();
            const auto root = window ? window->rootViewController() : nullptr;
            return root && root->appearanceState() == platform::ui::AppearanceState::appeared;
        };
        while (!firstScreenShown() && platform::Runtime::runOneTurn() > 0) {
        }
        // A screen that waits on something outside the main loop shows once the
        // launch settles: the phase then ends late, never early.
        if (!firstScreenShown()) ui_->runUntilIdle();
        costs.phaseEnded("firstScreen");
        // The sandbox made its database and certificates on its own thread
        // while the app launched and showed its first screen (the requests sent
        // meanwhile wait in its queue): what is left of its start is waited for
        // here, before the launch's requests are settled, so that a sandbox that
        // could not start stops the host before any command runs.
        if (sandbox_) {
            try {
                sandbox_->waitUntilReady();
            } catch (const std::exception& e) {
                std::cerr << "quorvo: cannot start the sandbox backend: " << e.what() << "\n";
                return 1;
            }
        }
        costs.phaseEnded("sandboxReady");
        // The requests that waited for the sandbox are answered while the launch
        // settles: the sandbox's threads' CPU time meanwhile is its share of
        // that phase, reported beside it (a phone's backend answers elsewhere).
        const auto answeringFrom = sandbox_ ? sandbox_->serverCpuTime() : std::chrono::nanoseconds{};
        ui_->runUntilIdle();
        launchWrites.reset();
        auto& settled = costs.phaseEnded("launchSettled");
        if (sandbox_) {
            const std::chrono::duration<double> answering = sandbox_->serverCpuTime() - answeringFrom;
            settled.steps.push_back({"sandboxAnswering", answering.count(), {}});
        }
        return std::nullopt;
    }

    // The console: the interpreter wired to the launched app's system entry
    // points and to the built-in sandbox, then the script or the person at
    // the terminal.
    int runConsole() {
        CommandInterpreter commands(*ui_, std::cout, std::cerr);
        connectApp(commands);
        if (sandbox_) connectSandbox(commands);
        // Before the clock moves the phone collects what the push service holds
        // for it (after the built-in backend has done its background work, which
        // may send some).
        commands.beforeTimeMoves = [this] {
            if (sandbox_) sandbox_->waitForBackgroundWork();
            platform::services::PushServiceConnection::shared().collectIfDue();
        };
        commands.appLog = &*appLog_;
        noteSignals();
        if (script_.in) {
            return commands.runScript(*script_.in, script_.name, script_.head.linesRead - 1, script_.head.firstCommand);
        }
        std::cout << fmt::format("quorvo {}: type help for the commands, quit to leave.\n", kVersion);
        EditLineSource lines(options_.dataRoot / "history");
        return commands.runConsole(lines);
    }

    void connectApp(CommandInterpreter& commands) {
        commands.app.openURL = [app = app_](std::string_view url) { return app->handleOpenURL(url); };
        commands.app.enterBackground = [app = app_] {
            platform::app::Application::shared()->enterBackground();
            app->didEnterBackground();
        };
        commands.app.enterForeground = [app = app_] {
            app->willEnterForeground();
            platform::app::Application::shared()->enterForeground();
            app->didBecomeActive();
        };
    }

    void connectSandbox(CommandInterpreter& commands) {
        auto& sandbox = *sandbox_;
        commands.sentCode = [&sandbox](const std::string& phone) { return sandbox.deliveredCode(phone); };
        commands.publishLegalUpdate = [&sandbox] {
            return static_cast<long long>(quorvo::sandbox::publishLegalUpdate(sandbox.database()));
        };
        commands.setRemoteValue = [&sandbox](const std::string& key,
                                             const std::string& json) -> std::optional<std::string> {
            auto set = quorvo::sandbox::setRemoteValue(sandbox.database(), key, json);
            if (!set) return set.error();
            return std::nullopt;
        };
        commands.sandboxSetting = [&sandbox](const std::string& key,
                                             const std::string& value) -> std::optional<std::string> {
            if (auto refused = quorvo::sandbox::checkSetting(key, value)) return refused;
            sandbox.setSetting(key, value);
            return std::nullopt;
        };
        commands.seedLibraryCalls = [&sandbox](int count) { return quorvo::sandbox::seedLibraryCalls(sandbox, count); };
    }

    WarmingThread warming_;  // first: the last to go
    std::jthread curlOpening_;
    HostOptions options_;
    Script script_;
    std::optional<FolderLock> dataRootLock_;
    std::optional<FolderLock> containerLock_;
    std::optional<AppLog> appLog_;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox_;
    // The transfers' wait for the sandbox's CA file ends before the sandbox
    // goes.
    struct TrustBeforeSandboxGoes {
        const std::unique_ptr<quorvo::sandbox::Sandbox>& sandbox;
        ~TrustBeforeSandboxGoes() {
            if (sandbox) platform::net::setTrustedCAFile(sandbox->caFile());
        }
    } trustBeforeSandboxGoes_{sandbox_};
    // The start's record stops reading the sandbox's threads when it goes.
    struct ForgetSandboxCpu {
        ~ForgetSandboxCpu() { StartupCosts::process().sandboxCpuTime = nullptr; }
    } forgetSandboxCpu_;
    std::string backend_;
    std::optional<platform::ui::test::Driver> ui_;
    std::shared_ptr<quorvo::app::AppDelegate> app_;
};

}  // namespace

namespace {

void noteTermination(int signal) { terminationSignal = signal; }

}  // namespace

void blockSignalsForThreads() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void noteSignals() {
    struct sigaction noted {};
    noted.sa_handler = noteTermination;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = 0;  // no restart: a wait for input ends
    ::sigaction(SIGTERM, &noted, nullptr);
    ::sigaction(SIGINT, &noted, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int runHost(const HostOptions& options) {
    // Before the first thread starts (the start's warming thread is its
    // first member): the signals that end the host reach its main thread
    // alone.
    blockSignalsForThreads();
    return HostStart(options).run();
}

}  // namespace quorvo::host
