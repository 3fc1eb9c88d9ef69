#pragma once
// The host's command language: the UI test driver as lines of text, the same
// at the console and in a script. One command per line; blank lines and
// lines starting with '#' are skipped. Words are separated by spaces; a word
// with spaces is quoted ("..." with \" and \\ escapes, or '...'). The last
// argument of `type`, `expect` and `alert` takes the rest of the line. An ID
// is an accessibility identifier or a text (without its surrounding spaces
// and leading emoji); of several matching views, ID#N names the N-th.
//
// The verbs are listed by family in tables (src/Console.hpp names the files);
// `help` prints them with their arguments.
//
// Actions run the work they start but do not move time: `advance`, `settle`
// and `wait` do; an action whose work waits for time says so. Output goes to `out`, errors to `err`. A script stops at the
// first failure with "NAME:LINE: message"; the console reports and goes on.
//
//   platform::ui::test::Driver ui;
//   quorvo::host::CommandInterpreter commands(ui, std::cout, std::cerr);
//   std::istringstream script("tap loginButton\nsettle\nexpect greeting Hello\n");
//   int status = commands.runScript(script, "login.txt");  // 0, 1 or 2
#include <iosfwd>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIDriver.hpp"


namespace quorvo::host {

class AppLog;
class Console;
struct EscapedStreams;
struct Verb;

/// Puts the device on `kind`: "wifi", "cellular" or "offline"; false with
/// `error` set for another word. The reachability monitors hear of it.
bool setDeviceNetwork(std::string_view kind, std::string& error);
/// Applies a device fact of `--device` or a script's `device` line: the text
/// size, the network, or a system setting; false with `error` set for an
/// unknown key or value.
bool applyDeviceSetting(std::string_view key, std::string_view value, std::string& error);

/// Reads the console's lines (with line editing at a terminal).
class LineSource {
public:
    virtual ~LineSource() = default;
    /// The next line without its end, or nothing at the end of input.
    virtual std::optional<std::string> readLine(std::string_view prompt) = 0;
};

class CommandInterpreter {
public:
    enum class Outcome {
        done,
        /// The command ran and failed (an expectation, a view not found).
        failed,
        /// The line is not a command: unknown name or wrong arguments.
        invalid,
        quit,
    };

    /// Exit statuses of a script.
    static constexpr int exitFailed = 1;
    static constexpr int exitInvalid = 2;

    CommandInterpreter(platform::ui::test::Driver& ui, std::ostream& out, std::ostream& err);
    ~CommandInterpreter();

    /// Runs one line; errors go to `err`, prefixed with `where` when given.
    Outcome execute(std::string_view line, std::string_view where = {});

    /// Runs the lines of `in` until the end, `quit` or the first failure;
    /// returns 0, exitFailed or exitInvalid. When the host read the first
    /// lines already (a script's launch settings), `firstLine` is the next
    /// one and `linesBefore` how many came before it.
    int runScript(std::istream& in, std::string_view name, int linesBefore = 0,
                  std::optional<std::string> firstLine = std::nullopt);

    /// Runs the console: reports errors and goes on; returns 0 at `quit` or
    /// the end of input.
    int runConsole(LineSource& lines, std::string_view prompt = "> ");

    /// The command names, for completion.
    static std::vector<std::string> commandNames();

    /// Whether the console may keep `line` in its history: not a line that
    /// carries a code or a token (`keys 257670`, `login verify 123456`,
    /// `pushToken HEX`); `keys sandbox-code` and `login verify sandbox` name
    /// none and are kept.
    static bool keptInHistory(std::string_view line);

    /// The code the backend sent to a phone ("+" and digits) and not yet
    /// used; set by the host when it runs the built-in sandbox.
    std::function<std::optional<std::string>(const std::string& phone)> sentCode;
    /// Publishes a new version of the legal documents in the backend (signed-in
    /// users must consent again); answers the version. Set by the host when it
    /// runs the built-in sandbox.
    std::function<long long()> publishLegalUpdate;
    /// Runs before each move of the virtual clock (advance, settle, each step
    /// of wait): the host lets the built-in backend finish the work it does in
    /// the background (a recogniser making a transcript), so work of the
    /// outside world takes no virtual time and a script does not outrun it,
    /// and the phone collects what the push service holds for it.
    std::function<void()> beforeTimeMoves;
    /// Sets one value (JSON text) of the backend's remote configuration, seen
    /// at the app's next launch; answers why it was refused. Set by the host
    /// when it runs the built-in sandbox.
    std::function<std::optional<std::string>(const std::string& key, const std::string& json)> setRemoteValue;
    /// Changes a setting of the backend (for example "recordings.page_size");
    /// answers why it was refused (no such setting, a value out of its
    /// range). Set by the host when it runs the built-in sandbox.
    std::function<std::optional<std::string>(const std::string& key, const std::string& value)> sandboxSetting;

    /// The app's log, which `log` prints from; set by the host.
    const AppLog* appLog = nullptr;
    /// Gives the backend's library account `count` calls in all; answers how
    /// many were added. Set by the host when it runs the built-in sandbox.
    std::function<int(int count)> seedLibraryCalls;
    /// The most calls `seedCalls` asks for.
    static constexpr int maxSeededCalls = 100'000;

    /// The launched application's system entry points; set by the host.
    struct App {
        /// Opens a URL in the app; answers whether the app handled it.
        std::function<bool(std::string_view url)> openURL;
        std::function<void()> enterBackground;
        std::function<void()> enterForeground;
    };
    App app;

private:
    /// After a verb that acts on the app: what it started that waits for
    /// time, and a tap that nothing answered.
    void noteWhatWaits(const Verb& verb, const platform::ui::test::Driver::TimeMark& mark);

    /// What the commands print goes through these to `out` and `err`, with
    /// control characters escaped: the users' texts (labels, list names,
    /// transcript lines) never reach a terminal as its commands.
    std::unique_ptr<EscapedStreams> escaped_;
    /// The driver, the output and the state the verbs share.
    std::unique_ptr<Console> console_;
};

}  // namespace quorvo::host
