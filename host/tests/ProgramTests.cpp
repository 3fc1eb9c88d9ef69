// The quorvo program itself, as a user meets it: run with scripts, and as a
// console in a terminal of its own (a pseudo-terminal), Ctrl-C and Ctrl-D
// included. Every run has a data root of its own.
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/security/EncryptedKeychainStore.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Database.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::host {
namespace {

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// How long a step of the program may take before the test gives up on it:
// the sanitizer build starts the sandbox and the app in a few seconds.
constexpr auto kPatience = std::chrono::seconds(90);

std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Ran {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs quorvo with `arguments` and standard input from /dev/null.
/// quorvo with `arguments`, run in the folder `in` when given (the journeys
/// that record a memo read its speech file beside the program).
Ran runQuorvo(const std::vector<std::string>& arguments, const std::filesystem::path& in = {}) {
    std::string command = in.empty() ? std::string() : "cd " + shellQuoted(in.string()) + " && ";
    command += shellQuoted(QUORVO_PROGRAM);
    for (const auto& a : arguments) command += " " + shellQuoted(a);
    command += " </dev/null 2>&1";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ran;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.output.append(buffer, n);
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

// quorvo at a terminal: what it writes, and keys typed into it.
class Terminal {
public:
    explicit Terminal(const std::vector<std::string>& arguments) {
        pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char*> argv{const_cast<char*>(QUORVO_PROGRAM)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::setenv("TERM", "xterm", 1);
            ::execv(QUORVO_PROGRAM, argv.data());
            ::_exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0; }
    void type(std::string_view keys) { ASSERT_EQ(::write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }

    /// Reads until `text` appears after what was read before; true when it
    /// did, false when the program closed the terminal or took too long.
    bool readUntil(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (output_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || readSome(100) < 0) return false;
        }
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }
    /// Reads until the prompt is shown and the line editor reads keys: it
    /// shows the prompt a moment before it takes the terminal out of line
    /// mode, and a key typed in between goes to the terminal's line mode.
    bool readPrompt(std::string_view prompt = "> ") {
        if (!readUntil(prompt)) return false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        termios mode{};
        while (::tcgetattr(fd_, &mode) == 0 && (mode.c_lflag & ICANON)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ::poll(nullptr, 0, 5);
        }
        return true;
    }
    /// Reads until the program ends; then its exit status (-1 when it took
    /// too long).
    int exitStatus() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        bool open = true;
        while (std::chrono::steady_clock::now() < deadline) {
            if (open && readSome(100) < 0) open = false;
            if (!open) ::poll(nullptr, 0, 10);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (open && readSome(0) > 0) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    const std::string& output() const { return output_; }
    /// Types each line and waits for the prompt after it.
    bool typeLines(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            type(line + "\r");
            if (!readPrompt()) return false;
        }
        return true;
    }
    /// Ends the program at once, as a kill -9 does: nothing of it runs.
    void killHard() {
        if (pid_ <= 0 || exited_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }

private:
    // The bytes read within `milliseconds`; -1 at the end of the output (the
    // program closed the terminal).
    int readSome(int milliseconds) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0) return 0;
        char buffer[4096];
        const auto n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return -1;
        output_.append(buffer, static_cast<std::size_t>(n));
        return static_cast<int>(n);
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string output_;
    std::size_t seen_ = 0;
};

class QuorvoProgram : public ::testing::Test {
protected:
    platform::test::World world;  // a temporary directory
    std::filesystem::path dataRoot = world.containerRoot() / "data root";

    std::string script(const std::string& name, const std::string& text) {
        const auto file = world.containerRoot() / name;
        std::ofstream(file) << text;
        return file.string();
    }
};

TEST_F(QuorvoProgram, AMalformedPushPayloadIsRefusedWithAMessage) {
    for (const char* payload : {"{bad", "{\"a\":"}) {
        const auto ran = runQuorvo({"--data", dataRoot.string(), "--script",
                              script("push.txt", std::string("push ") + payload + "\nquit\n")});
        EXPECT_EQ(ran.status, 2) << ran.output;
        EXPECT_THAT(ran.output, HasSubstr("push.txt:1: push: the payload is not JSON")) << payload;
        EXPECT_THAT(ran.output, Not(HasSubstr("terminate called")));
    }
}

TEST_F(QuorvoProgram, InfoFlagsGoIntoTheAppsBundleButNotOverTheBackend) {
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--info", "SettingsManager.useAdaBot=true", "--info",
                                "API URL=\"https://elsewhere.example\"", "--script", script("quit.txt", "quit\n")});
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::ifstream file(dataRoot / "Quorvo.app" / "Info.json");
    std::stringstream info;
    info << file.rdbuf();
    EXPECT_THAT(info.str(), HasSubstr("\"SettingsManager.useAdaBot\": true"));
    EXPECT_THAT(info.str(), HasSubstr("\"API URL\": \"https://127.0.0.1:"));
    EXPECT_THAT(info.str(), Not(HasSubstr("elsewhere.example")));
}

// Each start leaves the shipped bundle in the data root: what was changed
// there is the shipped file again, what was added goes, and the Info file
// holds this start's flags and backend.
TEST_F(QuorvoProgram, EachStartMakesTheAppsBundleTheShippedOneAgain) {
    const auto bundle = dataRoot / "Quorvo.app";
    const auto shipped = std::filesystem::path(QUORVO_PROGRAM).parent_path() / "Quorvo.app";
    auto text = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    ASSERT_EQ(runQuorvo({"--data", dataRoot.string(), "--script", script("quit.txt", "quit\n")}).status, 0);
    std::ofstream(bundle / "Countries.json") << "{}";
    // A file of the shipped one's size whose bytes differ is replaced too.
    const auto sameSize = std::filesystem::file_size(shipped / "acr.json");
    std::ofstream(bundle / "acr.json") << std::string(sameSize, 'x');
    std::ofstream(bundle / "added.json") << "{}";
    std::filesystem::create_directories(bundle / "added" / "inner");
    std::filesystem::remove_all(bundle / "en.lproj");
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--info", "SettingsManager.useAdaBot=true", "--script",
                                script("quit.txt", "quit\n")});
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(text(bundle / "Countries.json"), text(shipped / "Countries.json"));
    EXPECT_FALSE(std::filesystem::exists(bundle / "added.json"));
    EXPECT_FALSE(std::filesystem::exists(bundle / "added"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped)) {
        const auto relative = entry.path().lexically_relative(shipped);
        EXPECT_TRUE(std::filesystem::exists(bundle / relative)) << relative;
        if (entry.is_regular_file() && relative != "Info.json") {
            EXPECT_EQ(text(bundle / relative), text(entry.path())) << relative;
        }
    }
    EXPECT_THAT(text(bundle / "Info.json"), HasSubstr("\"SettingsManager.useAdaBot\": true"));
}

// The built-in sandbox finishes its start beside the launch: one that cannot
// (its certificates' folder is a file) stops the host with the reason
// before any command runs.
TEST_F(QuorvoProgram, ASandboxThatCannotStartStopsTheHostWithItsReason) {
    std::filesystem::create_directories(dataRoot / "sandbox");
    std::ofstream(dataRoot / "sandbox" / "tls") << "not a folder";
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--script", script("started.txt", "startup\nquit\n")});
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("quorvo: cannot start the sandbox backend: "));
    EXPECT_THAT(ran.output, Not(HasSubstr("startup: total")));
}

// `startup`: the phases of the start in the order they ran, the app's
// start-up steps inside the launch, the sandbox's answering inside the
// launch settling, and a total that is the phases' sum.
TEST_F(QuorvoProgram, TheStartupCommandListsEachPhaseAndStepOfTheStart) {
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--script", script("startup.txt", "startup\nquit\n")});
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::vector<std::string> phases, steps;
    double sum = 0, total = -1;
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("startup: ") || line.starts_with("startup: began at ")) continue;
        if (line.starts_with("startup: cpu ")) {
            double process = -1, sandbox = -1, launch = -1, launchSandbox = -1;
            EXPECT_EQ(std::sscanf(line.c_str(), "startup: cpu %lf ms, sandbox %lf ms, since the launch %lf ms, sandbox %lf ms",
                                  &process, &sandbox, &launch, &launchSandbox),
                      4)
                << line;
            EXPECT_GT(sandbox, 0) << line;
            EXPECT_LT(sandbox, process) << line;
            EXPECT_GT(launch, 0) << line;
            EXPECT_LE(launch, process) << line;
            EXPECT_GE(launchSandbox, 0) << line;
            EXPECT_LE(launchSandbox, launch) << line;
            continue;
        }
        const auto text = line.substr(9);
        ASSERT_THAT(text, EndsWith(" ms")) << line;
        const auto cut = text.rfind(' ', text.size() - 4);
        const double ms = std::stod(text.substr(cut + 1));
        EXPECT_GE(ms, 0) << line;
        if (text.starts_with("  ")) {
            steps.push_back(text.substr(2, cut - 2));
        } else if (text.starts_with("total ")) {
            total = ms;
        } else {
            phases.push_back(text.substr(0, cut));
            sum += ms;
        }
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"initialisers", "options", "dataRoot", "sandbox", "bundle", "services",
                                                "didFinishLaunching", "didBecomeActive", "firstScreen",
                                                "sandboxReady", "launchSettled"}));
    ASSERT_GE(steps.size(), 2U);
    EXPECT_EQ(steps.front(), "synchronizeKeychainSession");
    // The launch's last step, then the built-in sandbox's answering, the
    // one step of the launch settling.
    EXPECT_EQ(steps[steps.size() - 2], "recordingsScreen");
    EXPECT_EQ(steps.back(), "sandboxAnswering");
    EXPECT_NEAR(total, sum, 0.001 * double(phases.size()));
}

// The recording line credits a call to the phone's number: the signed-in
// user's, unless the phone was given a number of its own.
TEST_F(QuorvoProgram, ACallIsRecordedForTheUserSignedInOnThePhone) {
    const std::string call =
        "login code +1 201 555 0142\nlogin verify sandbox\naccessNumbers refresh\naccessNumbers pick 0\n"
        "open quorvo://record\nadvance 30s\nphone end\nrecordings refresh\nquit\n";
    const auto theirs = runQuorvo({"--data", (dataRoot / "newcomer").string(), "--script", script("call.txt", call)});
    ASSERT_EQ(theirs.status, 0) << theirs.output;
    EXPECT_THAT(theirs.output, HasSubstr(" ended after 30.0 s\nphone: ended "));
    EXPECT_THAT(theirs.output, HasSubstr("recordings: 1 calls\n  call-"));
    const auto given = runQuorvo({"--data", (dataRoot / "given").string(), "--device", "phone_number=+15555550100",
                                  "--script", script("call.txt", call)});
    ASSERT_EQ(given.status, 0) << given.output;
    EXPECT_THAT(given.output, HasSubstr(" ended after 30.0 s\nphone: ended "));
    EXPECT_THAT(given.output, HasSubstr("recordings: 0 calls\n"));
}

// A standalone backend (--backend, --ca) is the phone's push service too:
// what it sent the user signed in on the phone reaches the app at its next
// launch, titled by the app's extension.
TEST_F(QuorvoProgram, AStandaloneBackendsNotificationReachesThePhoneOfItsUser) {
    quorvo::sandbox::Options options;
    options.dataDirectory = world.containerRoot() / "backend";
    quorvo::sandbox::Sandbox backend(std::move(options));
    backend.start();
    const auto demoCode = backend.database().queryOne("SELECT value FROM app_demo_codes WHERE name = 'activation_code'");
    const auto code = demoCode ? quorvo::sandbox::Database::text((*demoCode)[0]) : std::string("123456");
    const std::vector<std::string> against{"--backend", backend.baseURL(), "--ca", backend.caFile().string()};
    auto run = [&](const std::string& data, const std::string& name, const std::string& text) {
        auto arguments = against;
        for (const auto& a : {std::string("--data"), (dataRoot / data).string(), std::string("--script"), script(name, text)}) {
            arguments.push_back(a);
        }
        return runQuorvo(arguments);
    };
    const auto signedIn = run("phone", "login.txt",
                              "notificationAuth authorized\nlogin code +1 555 555 0100\nlogin verify " + code +
                                  "\nlogin status\nquit\n");
    ASSERT_EQ(signedIn.status, 0) << signedIn.output;
    const auto user = backend.database().queryOne("SELECT id FROM app_users WHERE phone_number = '+15555550100'");
    ASSERT_TRUE(user);
    ASSERT_EQ(quorvo::sandbox::notifyUser(backend, quorvo::sandbox::Database::integer((*user)[0]),
                                          "new_transcription", "demo-call-01"),
              1);

    const std::string collect = "wait MainTabBarItem 30\nadvance 2\nnotifications\nquit\n";
    const auto notified = run("phone", "notified.txt", collect);
    ASSERT_EQ(notified.status, 0) << notified.output;
    EXPECT_THAT(notified.output, HasSubstr("remote-1 title \"Your transcription is ready\" body "));
    EXPECT_THAT(notified.output, HasSubstr("\"call_id\":\"demo-call-01\",\"event_type\":\"new_transcription\"}"));
}

TEST_F(QuorvoProgram, AFolderThatCannotBeMadeIsABadValue) {
    const auto file = script("plain", "a file");
    const auto ran = runQuorvo({"--data", file + "/data", "--script", script("quit.txt", "quit\n")});
    EXPECT_EQ(ran.status, 2) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("quorvo: --data " + file + "/data: cannot create the folder"));
}

TEST_F(QuorvoProgram, TheConsoleDropsALineAtCtrlCAndLeavesOnANewLine) {
    Terminal console({"--data", dataRoot.string()});
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.readPrompt("quit to leave.\r\n> ")) << console.output();

    // A second host on the same data root is refused while this one runs.
    const auto second = runQuorvo({"--data", dataRoot.string(), "--script", script("quit.txt", "quit\n")});
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_THAT(second.output, HasSubstr("quorvo: the data root " + dataRoot.string() +
                                         " is in use by another quorvo (process "));

    // Nor beside it on the same container through another data root; with
    // a container of its own it runs.
    const auto container = dataRoot / "container";
    const auto beside = runQuorvo({"--data", (dataRoot.string() + " 2"), "--container", container.string(),
                                   "--fresh", "--script", script("quit.txt", "quit\n")});
    EXPECT_EQ(beside.status, 1) << beside.output;
    EXPECT_THAT(beside.output, HasSubstr("quorvo: the container " + container.string() +
                                         " is in use by another quorvo: leave it first, or give another --container DIR"));
    EXPECT_TRUE(std::filesystem::exists(container / "Library")) << "refused, it emptied nothing";
    const auto own = runQuorvo({"--data", (dataRoot.string() + " 2"), "--script", script("quit.txt", "quit\n")});
    EXPECT_EQ(own.status, 0) << own.output;

    // Ctrl-C drops the line typed so far (the cursor in its middle) and asks
    // again; the next line is read on its own.
    // (Each key waits for its echo, as a person would: the terminal drops
    // input not read yet at Ctrl-C.)
    console.type("tap nowhere");
    ASSERT_TRUE(console.readUntil("nowhere")) << console.output();
    console.type("\x1b[D\x1b[D");
    ASSERT_TRUE(console.readUntil("\b\b")) << console.output();
    console.type("\x03");
    ASSERT_TRUE(console.readPrompt("^C\r\n> ")) << console.output();
    console.type("push {bad\r");
    ASSERT_TRUE(console.readUntil("push: the payload is not JSON")) << console.output();
    ASSERT_TRUE(console.readPrompt()) << console.output();
    // Ctrl-C at an empty prompt leaves, on a new line.
    console.type("\x03");
    EXPECT_EQ(console.exitStatus(), 0) << console.output();
    EXPECT_THAT(console.output(), Not(HasSubstr("tap: ")));
    EXPECT_THAT(console.output(), EndsWith("^C\r\n"));

    // The data root is free again; Ctrl-D leaves on a new line too.
    Terminal again({"--data", dataRoot.string()});
    ASSERT_TRUE(again.readPrompt("quit to leave.\r\n> ")) << again.output();
    again.type("\x04");
    EXPECT_EQ(again.exitStatus(), 0) << again.output();
    EXPECT_THAT(again.output(), EndsWith("\r\n"));
}

// The console's history keeps what was typed but the codes and tokens: not
// those typed now, and not those an earlier host wrote to the file; only its
// owner reads it.
TEST_F(QuorvoProgram, TheConsolesHistoryKeepsNoCodeNorToken) {
    std::filesystem::create_directories(dataRoot);
    std::ofstream(dataRoot / "history") << "_HiStOrY_V2_\nkeys\\040111222\nscreens\nlogin\\040verify\\040333444\n";
    Terminal console({"--data", dataRoot.string()});
    ASSERT_TRUE(console.readPrompt("quit to leave.\r\n> ")) << console.output();
    for (const char* line : {"keys 257670", "login verify 654321", "pushToken 0a0b0c0d", "help quit"}) {
        console.type(std::string(line) + "\r");
        ASSERT_TRUE(console.readPrompt()) << console.output();
    }
    console.type("\x04");
    EXPECT_EQ(console.exitStatus(), 0) << console.output();
    std::ifstream in(dataRoot / "history");
    const std::string history((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* secret : {"111222", "333444", "257670", "654321", "0a0b0c0d"}) {
        EXPECT_THAT(history, Not(HasSubstr(secret))) << history;
    }
    EXPECT_THAT(history, HasSubstr("screens"));
    EXPECT_THAT(history, HasSubstr("help"));

    // What the user typed is theirs alone: the file an earlier host left
    // readable by all, and one the console makes anew.
    using std::filesystem::perms;
    const auto mode = [&] { return std::filesystem::status(dataRoot / "history").permissions() & perms::all; };
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write);
    std::filesystem::remove(dataRoot / "history");
    Terminal fresh({"--data", dataRoot.string()});
    ASSERT_TRUE(fresh.readPrompt("quit to leave.\r\n> ")) << fresh.output();
    fresh.type("screens\r");
    ASSERT_TRUE(fresh.readPrompt()) << fresh.output();
    fresh.type("\x04");
    EXPECT_EQ(fresh.exitStatus(), 0) << fresh.output();
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write);
}

// A kill -9 in the middle of what the user does, and the next launch finds
// a consistent state: a memo cut off leaves no file no row names; a call
// whose deletion was cut off leaves no downloaded audio of a call gone; a
// sign-out cut off leaves the user either signed in with their library or
// signed out with nothing of theirs on screen or in the cache.
class QuorvoProgramKilled : public QuorvoProgram {
protected:
    std::filesystem::path container() const { return dataRoot / "container"; }
    std::vector<std::string> filesIn(const std::filesystem::path& folder, std::string_view extension) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            if (it->path().extension() == extension) names.push_back(it->path().stem().string());
        }
        return names;
    }
    std::vector<std::string> voiceFiles() const { return filesIn(container() / "Documents", ".m4a"); }
    std::vector<std::string> cachedAudio() const { return filesIn(container() / "Library" / "Caches" / "Audio", ".mp3"); }
    void signInTheDemoUser() {
        const auto ran = runQuorvo({"--data", dataRoot.string(), "--script",
                                    script("in.txt", "login code +1 (555) 555-0100\nlogin verify sandbox\nquit\n")});
        ASSERT_EQ(ran.status, 0) << ran.output;
    }
    // Runs `lines` at a console on the data root, then kills it.
    void killedAfter(const std::vector<std::string>& lines, const std::function<void()>& beforeTheKill = {}) {
        Terminal console({"--data", dataRoot.string()});
        ASSERT_TRUE(console.readPrompt("quit to leave.\r\n> ")) << console.output();
        ASSERT_TRUE(console.typeLines(lines)) << console.output();
        for (const char* failure : {"did not appear", "is not on screen", "No visible view", "refused", "unknown command"}) {
            ASSERT_THAT(console.output(), Not(HasSubstr(failure))) << console.output();
        }
        if (beforeTheKill) beforeTheKill();
        console.killHard();
    }
    // The calls the next launch's store holds after a refresh.
    std::vector<std::string> callsAfterARefresh(Ran& ran) {
        ran = runQuorvo({"--data", dataRoot.string(), "--script",
                         script("next.txt", "advance 5\nsettle\nscreen\nmemos\nrecordings refresh\nquit\n")});
        std::vector<std::string> calls;
        std::istringstream lines(ran.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("  ") && line.find(" recording(s) ") != std::string::npos) {
                calls.push_back(line.substr(2, line.find(' ', 2) - 2));
            }
        }
        return calls;
    }
};

// Killed three seconds into a memo: the next launch keeps what was on disk
// (all but the half second being written), listed as a memo saved without a
// name, and the one file it is in.
TEST_F(QuorvoProgramKilled, AMemoCutOffIsKeptWithWhatWasOnDisk) {
    signInTheDemoUser();
    killedAfter({"microphone tone 440", "wait RecordTabBarItem 30", "tap RecordTabBarItem", "settle",
                 "tap RecordChoiceVoiceButton", "wait SystemPermissionAlert.microphone 5",
                 "permission microphone allow", "wait VoiceMemoStopButton 5", "advance 3"},
                [&] { ASSERT_EQ(voiceFiles().size(), 1u) << "the memo being recorded"; });
    const auto next = runQuorvo({"--data", dataRoot.string(), "--script", script("memos.txt", "memos\nquit\n")});
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_THAT(next.output, ContainsRegex("memos: 1\nmemo [0-9A-F-]+ \"Untitled\" (2\\.[4-9]|3\\.[01]) s m4a\n"));
    EXPECT_EQ(voiceFiles().size(), 1u);
}

TEST_F(QuorvoProgramKilled, ACallWhoseDeletionWasCutOffLeavesNoAudioOfACallGone) {
    signInTheDemoUser();
    // Two calls played (the player holds the second), the first deleted.
    killedAfter({"wait RecordingsTableView 30", "settle", "tapRow RecordingsTableView 0 0", "advance 5", "settle",
                 "wait AudioPlayerViewController 10", "tap AudioPlayerCloseButton", "settle",
                 "tapRow RecordingsTableView 0 1", "advance 5", "settle", "wait AudioPlayerViewController 10",
                 "tap AudioPlayerCloseButton", "settle", "swipeAction RecordingsTableView 0 0 Delete", "settle",
                 "alert OK", "advance 0.5"},
                [&] { ASSERT_EQ(cachedAudio().size(), 1u) << "the deleted call's audio went with the deletion"; });
    Ran next;
    const auto calls = callsAfterARefresh(next);
    ASSERT_EQ(next.status, 0) << next.output;
    ASSERT_GE(calls.size(), 9u) << next.output;  // a page
    for (const auto& cached : cachedAudio()) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), cached), calls.end()) << cached << " is gone";
    }
}

TEST_F(QuorvoProgramKilled, ASignOutCutOffLeavesTheUserInOrOutWholly) {
    // Killed as the logout is tapped, and once its work has begun.
    const auto root = dataRoot;
    for (const std::string after : {"", "advance 0.5"}) {
        SCOPED_TRACE(after);
        dataRoot = root / (after.empty() ? "at the tap" : after);
        signInTheDemoUser();
        killedAfter({"wait RecordingsTableView 30", "settle", "tapRow RecordingsTableView 0 0", "advance 5", "settle",
                     "wait AudioPlayerViewController 10", "tap AudioPlayerCloseButton", "settle",
                     "wait RecordingsSettingsButton 10", "tap RecordingsSettingsButton", "wait SettingsViewController",
                     "tap SettingsLogoutTableViewCell", after});
        Ran next;
        const auto calls = callsAfterARefresh(next);
        if (next.output.find("#consentButton") != std::string::npos) {
            EXPECT_EQ(calls, std::vector<std::string>{}) << next.output;
            EXPECT_EQ(cachedAudio(), std::vector<std::string>{});
        } else {
            ASSERT_EQ(next.status, 0) << next.output;
            EXPECT_THAT(next.output, HasSubstr("#RecordingsTableView")) << next.output;
            EXPECT_EQ(calls.size(), 10u) << next.output;  // a page
        }
    }
}

// UTF-8 typed at the prompt is one character each (the cursor moves over it
// whole), comes back in the error that names it, is kept in the history and
// completes after a completed command name.
TEST_F(QuorvoProgram, TheConsoleTakesUTF8AtThePromptInItsHistoryAndInCompletion) {
    {
        Terminal console({"--data", dataRoot.string()});
        ASSERT_TRUE(console.readPrompt("quit to leave.\r\n> ")) << console.output();
        console.type("longPr\t");  // the editor writes the completed rest
        ASSERT_TRUE(console.readUntil("ess ")) << console.output();
        // "Caé", one character left (over the é whole), "f": "Café".
        console.type("Ca\xc3\xa9\x1b[Df\r");
        ASSERT_TRUE(console.readUntil("longPress: No visible view with text \"Café\"")) << console.output();
        ASSERT_TRUE(console.readPrompt()) << console.output();
        console.type("longPress \"Réglages 🔧\"\r");
        ASSERT_TRUE(console.readUntil("longPress: No visible view with text \"Réglages 🔧\"")) << console.output();
        ASSERT_TRUE(console.readPrompt()) << console.output();
        console.type("\x04");
        EXPECT_EQ(console.exitStatus(), 0) << console.output();
    }
    // The next console recalls the line from its history, whole.
    Terminal again({"--data", dataRoot.string()});
    ASSERT_TRUE(again.readPrompt("quit to leave.\r\n> ")) << again.output();
    again.type("\x1b[A");
    ASSERT_TRUE(again.readUntil("Réglages 🔧")) << again.output();
    again.type("\r");
    ASSERT_TRUE(again.readUntil("longPress: No visible view with text \"Réglages 🔧\"")) << again.output();
    ASSERT_TRUE(again.readPrompt()) << again.output();
    again.type("\x04");
    EXPECT_EQ(again.exitStatus(), 0) << again.output();
}

// A script's own launch settings apply before the launch (its Info.plist key
// is in the app's bundle); after its first command they fail, and a bad one
// stops the script before anything runs, naming its line.
TEST_F(QuorvoProgram, AScriptsLaunchSettingsApplyBeforeTheLaunchOnly) {
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--script",
                                script("settings.txt", "# the help bot's build, in Berlin\n"
                                                       "info SettingsManager.useAdaBot=true\n"
                                                       "device time_zone=Europe/Berlin\n"
                                                       "time 2026-12-17T12:00:00Z\n"
                                                       "login status\n"
                                                       "time 2026-12-18T12:00:00Z\n")});
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("settings.txt:5: login: signed out"));
    std::ifstream file(dataRoot / "Quorvo.app" / "Info.json");
    std::stringstream info;
    info << file.rdbuf();
    EXPECT_THAT(info.str(), HasSubstr("\"SettingsManager.useAdaBot\": true"));

    const auto late = runQuorvo({"--data", dataRoot.string(), "--script",
                                 script("late.txt", "screens\ntime 2026-12-18T12:00:00Z\n")});
    EXPECT_EQ(late.status, 1) << late.output;
    EXPECT_THAT(late.output, HasSubstr("late.txt:2: time: the app has launched already"));

    const auto bad = runQuorvo({"--data", dataRoot.string(), "--script",
                                script("bad.txt", "\ndevice warp_drive=on\nscreens\n")});
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("bad.txt:2: device warp_drive=on: "));
    EXPECT_THAT(bad.output, Not(HasSubstr("quorvo: container")));
}

// What the app logs goes to DATA/app.log: the terminal shows the host's own
// lines and what the commands print; `log` shows the log's end and
// --verbose prints it as it comes.
TEST_F(QuorvoProgram, TheAppsLogGoesToItsFileAndTheTerminalShowsWhatWasAskedFor) {
    const auto quiet = runQuorvo({"--data", dataRoot.string(), "--script", script("log.txt", "log 3\nquit\n")});
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    const auto logged = quiet.output.find("log: the last 3 of ");
    ASSERT_NE(logged, std::string::npos) << quiet.output;
    std::istringstream before(quiet.output.substr(0, logged));
    for (std::string line; std::getline(before, line);) EXPECT_THAT(line, ::testing::StartsWith("quorvo: ")) << line;
    std::ifstream file(dataRoot / "app.log");
    const std::string log{std::istreambuf_iterator<char>(file), {}};
    EXPECT_THAT(log, ::testing::StartsWith("[0.000 s] "));
    std::istringstream shown(quiet.output.substr(logged));
    std::string line;
    std::getline(shown, line);
    for (int i = 0; i < 3 && std::getline(shown, line); ++i) EXPECT_THAT(log, HasSubstr(line + "\n"));

    const auto verbose = runQuorvo({"--data", dataRoot.string(), "--verbose", "--script", script("quit.txt", "quit\n")});
    ASSERT_EQ(verbose.status, 0) << verbose.output;
    EXPECT_THAT(verbose.output, HasSubstr("\n[0.000 s] "));
}

// A wrong login code is one line, with the service's reason.
TEST_F(QuorvoProgram, AWrongLoginCodeIsOneClearLine) {
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--script",
                                script("wrong.txt", "login code +1 (555) 555-0142\nlogin verify 000000\n")});
    EXPECT_EQ(ran.status, 1) << ran.output;
    std::vector<std::string> lines;
    std::istringstream in(ran.output);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("quorvo: ")) lines.push_back(line);
    }
    EXPECT_THAT(lines, ::testing::UnorderedElementsAre(
                           "login: code sent to +15555550142",
                           EndsWith("/wrong.txt:2: login: code refused: Invalid verification code")));
}

// `login code` composes the number as the phone-number page does: in the
// phone's region, its trunk prefix dropped; what no code can go to is
// refused with the page's reason.
TEST_F(QuorvoProgram, LoginCodeComposesTheNumberAsThePhoneNumberPageDoes) {
    const auto ran = runQuorvo({"--data", dataRoot.string(), "--script",
                                script("uk.txt", "device language=en-GB\nlogin code 07400 123456\nlogin verify sandbox\n"
                                                 "login status\nlogin code 0800 123 4567\n")});
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("login: code sent to +447400123456\n"));
    EXPECT_THAT(ran.output, HasSubstr("login: session held\n"));
    EXPECT_THAT(ran.output, HasSubstr("/uk.txt:5: login: no code for 0800 123 4567: The code goes to a mobile or "
                                      "landline number, not to a toll-free, premium-rate or shared-cost one."));
}

// The secrets the app holds in its keychain after a sign-in and a calendar
// link: the session token (64 hex digits) and the calendar's access and
// refresh tokens, read back from the encrypted store as the app would.
std::vector<std::string> keychainSecrets(const std::filesystem::path& keychainRoot) {
    platform::security::EncryptedKeychainStore store(keychainRoot);
    std::string items;
    for (const auto& item : store.load().items) items.append(item.data.begin(), item.data.end()) += '\n';
    std::vector<std::string> secrets;
    static const std::regex token(R"([0-9a-f]{64}|ya29\.[0-9a-f]{40}|1//[0-9a-f]{40})");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), token); it != std::sregex_iterator(); ++it) {
        secrets.push_back(it->str());
    }
    return secrets;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every text value of every table of the database at `file` (opened
// read-only), but the demo code's.
std::vector<std::string> databaseTexts(const std::filesystem::path& file) {
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << file << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return texts;
    }
    const auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
        sqlite3_finalize(statement);
    };
    std::vector<std::string> tables;
    each("SELECT name FROM sqlite_master WHERE type = 'table'",
         [&](sqlite3_stmt* s) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
    for (const auto& table : tables) {
        // The demo phone's code is documented (and a setting), not a secret.
        if (table == "app_demo_codes") continue;
        each("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* s) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                    texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                }
            }
        });
    }
    sqlite3_close(db);
    return texts;
}

// What a signed-in user's session, SMS code and calendar grant rest on stays
// out of everything the host prints (the state listings and the log
// included) and out of every file under the data root but the encrypted
// keychain: the built-in sandbox keeps digests of the session token and of
// the code, and of the calendar's tokens, as a backend does.
TEST_F(QuorvoProgram, SessionCodeAndCalendarTokensAreNeverPrintedNorStoredInTheClear) {
    const std::string listings = "login status\nsdk\nrecordings\nnotifications\nmemos\nscreen\nsecretMenu\nscreen\n";
    const auto signIn = runQuorvo({"--data", dataRoot.string(), "--script",
                                   script("in.txt", "login code +1 (555) 555-0100\nlogin verify sandbox\n" +
                                                        listings + "quit\n")});
    ASSERT_EQ(signIn.status, 0) << signIn.output;
    const auto signInLog = fileText(dataRoot / "app.log");  // a launch begins the log anew
    // The calendar journey up to its sign-in, then the listings again.
    std::ifstream calendarScript(std::string(QUORVO_HOST_SCRIPTS) + "/calendar.txt");
    std::string calendar, line;
    while (std::getline(calendarScript, line) && line.rfind("wait CalendarTableView", 0) != 0) calendar += line + "\n";
    calendar += "wait CalendarTableView 10\nsettle\n";
    const auto linked = runQuorvo({"--data", dataRoot.string(), "--script",
                                   script("calendar.txt", calendar + listings + "quit\n")});
    ASSERT_EQ(linked.status, 0) << linked.output;

    // The session and the calendar's two tokens, from the keychain; the SMS
    // code from the one line that reads the phone's text message, `login
    // verify sandbox` (the person reading the SMS).
    auto secrets = keychainSecrets(dataRoot / "keychain");
    ASSERT_GE(secrets.size(), 3u);
    const std::string sent = "login: the sandbox sent ";
    std::string printed, code;
    for (const auto& output : {signIn.output, linked.output}) {
        std::istringstream lines(output);
        while (std::getline(lines, line)) {
            if (line.rfind(sent, 0) == 0) {
                code = line.substr(sent.size(), line.find(' ', sent.size()) - sent.size());
            } else {
                printed += line + "\n";
            }
        }
    }
    ASSERT_EQ(code.size(), 6u) << signIn.output;
    printed += signInLog + fileText(dataRoot / "app.log");
    EXPECT_THAT(printed, HasSubstr("login: session held"));
    EXPECT_THAT(printed, HasSubstr("CalendarTableView"));
    EXPECT_THAT(printed, HasSubstr("sandbox: the identity provider sent a code to the number ending 00"));
    secrets.push_back(code);
    for (const auto& secret : secrets) EXPECT_THAT(printed, Not(HasSubstr(secret))) << "printed: " << secret;
    secrets.pop_back();

    // Every file under the data root but the keychain's own: the container's
    // defaults, databases (with their -wal and -shm), caches, the log, and the
    // sandbox's database and its journal.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataRoot)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), dataRoot);
        if (*relative.begin() == "keychain" && entry.path().filename() == "keychain.db") continue;
        ++files;
        const auto content = fileText(entry.path());
        for (const auto& secret : secrets) {
            EXPECT_EQ(content.find(secret), std::string::npos) << relative << " holds " << secret;
        }
        if (*relative.begin() != "sandbox") {
            EXPECT_EQ(content.find(code), std::string::npos) << relative << " holds the code";
        }
    }
    EXPECT_GT(files, 8u);
    // The sandbox's database, value by value: no code, no token.
    const auto stored = databaseTexts(dataRoot / "sandbox" / "sandbox.sqlite");
    ASSERT_FALSE(stored.empty());
    for (const auto& value : stored) {
        EXPECT_NE(value, code) << "sandbox.sqlite holds the code";
        for (const auto& secret : secrets) EXPECT_EQ(value.find(secret), std::string::npos) << "sandbox.sqlite: " << secret;
    }
}

// The audio addresses the container's database keeps for the calls whose
// audio is cached ("recording" rows of phone recordings).
std::vector<std::string> cachedAudioAddresses(const std::filesystem::path& container) {
    std::vector<std::string> addresses;
    for (const auto& text : databaseTexts(container / "Documents" / "db.sqlite")) {
        if (text.find("/audio/") != std::string::npos) addresses.push_back(text);
    }
    return addresses;
}

// A user's day under a umask that lets everyone read, on a data root an
// earlier run left open (a folder 0755, a log 0644): afterwards every folder
// under the data root is 0700 and every file 0600, the sandbox's database
// and keys, the container's databases, defaults, caches, the log and the
// keychain included. The call played on the way is cached with its signed
// address until the sign-out at the day's end, which takes both.
TEST_F(QuorvoProgram, AfterADayEveryFileUnderTheDataRootIsTheUsersAloneAndNoAudioAddressOutlivesTheSignOut) {
    std::filesystem::create_directories(dataRoot);
    std::filesystem::permissions(dataRoot, std::filesystem::perms(0755));
    std::ofstream(dataRoot / "app.log") << "an earlier run's line\n";
    std::filesystem::permissions(dataRoot / "app.log", std::filesystem::perms(0644));
    const auto widest = ::umask(0);
    // The launches of the day (CMake's quorvo.aUsersDay): the onboarding with
    // a call and a memo; the library with playback, a transcript and the
    // developer menu; the settings, ending with the sign-out.
    for (const char* journey : {"day-onboarding.txt", "day-library.txt", "day-settings.txt"}) {
        const auto ran = runQuorvo({"--data", dataRoot.string(), "--time", "2026-12-17T12:00:00Z", "--device",
                                    "time_zone=Europe/Berlin", "--script",
                                    std::string(QUORVO_HOST_SCRIPTS) + "/" + journey},
                                   std::filesystem::path(QUORVO_PROGRAM).parent_path());
        ASSERT_EQ(ran.status, 0) << journey << "\n" << ran.output;
        if (std::string_view(journey) == "day-library.txt") {
            const auto played = cachedAudioAddresses(dataRoot / "container");
            ASSERT_FALSE(played.empty()) << "the played call is cached with its address";
            EXPECT_THAT(played.front(), HasSubstr("?expires="));
        }
    }
    ::umask(widest);
    EXPECT_THAT(cachedAudioAddresses(dataRoot / "container"), ::testing::IsEmpty());
    const auto audioCache = dataRoot / "container" / "Library" / "Caches" / "Audio";
    EXPECT_TRUE(!std::filesystem::exists(audioCache) || std::filesystem::is_empty(audioCache));
    std::size_t files = 0, folders = 0;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataRoot)) {
        const auto status = std::filesystem::symlink_status(entry.path());
        const auto mode = static_cast<unsigned>(status.permissions()) & 0777u;
        const auto relative = std::filesystem::relative(entry.path(), dataRoot).string();
        if (std::filesystem::is_directory(status)) {
            ++folders;
            EXPECT_EQ(mode, 0700u) << relative;
        } else if (std::filesystem::is_regular_file(status)) {
            ++files;
            EXPECT_EQ(mode, 0600u) << relative;
            names.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(dataRoot).permissions()) & 0777u, 0700u);
    for (const char* expected : {"sandbox.sqlite", "db.sqlite", "app.log", "keychain.db", "keychain.key", "ca.key"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    EXPECT_GT(files, 20u);
    EXPECT_GT(folders, 8u);
}

}  // namespace
}  // namespace quorvo::host
