#pragma once
// The host's command language: the UI test driver as lines of text, the same
// at the console and in a script. One command per line; blank lines and
// lines starting with '#' are skipped. Words are separated by spaces; a word
// with spaces is quoted ("..." with \" and \\ escapes, or '...'). The last
// argument of `type`, `expect` and `alert` takes the rest of the line. An ID
// is an accessibility identifier or a text (without its surrounding spaces
// and leading emoji); of several matching views, ID#N names the N-th.
//
//   screen                     the visible windows as an indented tree
//   tap ID                     a touch at the centre of the view
//   longPress ID [SECONDS]     a press held for SECONDS (default 1)
//   type ID TEXT               focuses the field and types TEXT
//   clear ID                   focuses the field and deletes its text
//   swipe ID DIRECTION         a quick drag: up, down, left or right
//   scroll ID TO               drags the scroll view to top, bottom, Y or X,Y
//   tapRow ID SECTION ROW      taps a row of the table ID (scrolled into view)
//   alert BUTTON               taps the front alert's button
//   back                       taps the navigation bar's back button
//   advance SECONDS            moves virtual time ("2", "0.5", "2s", "250ms"; at
//                              most 366 days)
//   settle                     runs ready work and lets running animations
//                              and transitions end (moving virtual time);
//                              other timed work waits for advance or wait
//   wait ID [SECONDS]          advances virtual time until ID is on screen
//                              (default 10 s)
//   expect ID [TEXT]           ID is on screen (and its text is TEXT)
//   absent ID [SECONDS]        ID is not on screen (SECONDS: waits for it to go)
//   count ID N                 the table or collection ID holds N rows
//   sdk [NAME]                 the calls the app made to the third-party SDK
//                              fakes, in order (Leanplum, FirebaseAnalytics,
//                              AppsFlyer, ADClient, StoreReview, Adjust,
//                              FirebaseAuth)
//   push PAYLOAD               a remote notification reaches the app: PAYLOAD
//                              is a JSON object or KEY=VALUE words (texts;
//                              quote a whole word with spaces)
//   pushTap [ID] [ACTION]      the user opens (or: dismiss) a delivered one
//   notifications              authorisation, registrations, delivered ones
//   notificationAuth STATUS    notDetermined, denied, authorized, provisional
//                              or ephemeral
//   notificationAnswer ANSWER  the next prompts' answer: granted, denied,
//                              error [MESSAGE]
//   pushToken HEX|fail [MSG]   what the next registrations deliver
//   microphone FILE|tone HZ|silence   what the microphone hears from now on
//   network [wifi|cellular|offline|delay SECONDS [PATH]]   the device's
//                              network: print it, change it (offline: every
//                              transfer fails at once, -1009), or make the
//                              replies (under PATH) late on the app's clock
//   memos                      the voice memos stored on the device
//   playing                    what the phone plays, and the lock screen's
//                              title of it
//   login code NUMBER          asks the app's phone authentication to send a
//                              code to NUMBER (as the user composes it)
//   login verify CODE|sandbox  enters the code (`sandbox`: the one the
//                              built-in sandbox sent to the last number)
//   login status               signed in or not (fails when not)
//   permission NAME ANSWER     the user answers the system prompt of NAME
//                              (contacts, ...): allow, deny or limited
//   contacts                   the address book and its authorisation
//   accessNumbers [refresh|pick N]  the access numbers the app holds (the
//                              chosen one marked); refresh them; choose the
//                              N-th (from 0) as the picker does
//   phone [end [FILE]]         the phone line: the calls and the one
//                              connected; end it (speaking FILE into it)
//   recordings [refresh]       the calls the recordings store holds; refresh
//                              them from the backend first
//   secretMenu [LEVEL]         opens the developer menu: the app's when it
//                              has set one up, else one made for the console
//                              (LEVEL regular or wrenlet, default wrenlet)
//   help [COMMAND], quit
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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIDriver.hpp"


namespace quorvo::host {

class AppLog;

/// Puts the device on `kind`: "wifi", "cellular" or "offline"; false with
/// `error` set for another word. The reachability monitors hear of it.
bool setDeviceNetwork(std::string_view kind, std::string& error);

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
    /// outside world takes no virtual time and a script does not outrun it.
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
    struct Arguments;
    Outcome run(std::string_view name, Arguments& args);
    Outcome help(Arguments& args);
    Outcome log(Arguments& args);
    Outcome clear(Arguments& args, const std::string& id);
    Outcome wait(Arguments& args);
    Outcome expect(Arguments& args);
    Outcome absent(Arguments& args);
    Outcome count(Arguments& args);
    Outcome scroll(Arguments& args);
    Outcome drag(Arguments& args);
    Outcome shared(Arguments& args);
    Outcome followLink(Arguments& args);
    Outcome notification(std::string_view name, Arguments& args);
    Outcome secretMenu(Arguments& args);
    Outcome login(Arguments& args);
    Outcome permission(Arguments& args);
    Outcome microphone(Arguments& args);
    Outcome network(Arguments& args);
    Outcome memos();
    Outcome playing();
    Outcome phoneLine(std::string_view name, Arguments& args);
    std::string screenText() const;
    void letTheWorldCatchUp();
    /// After a command that acts on the app: what it started that waits for
    /// time, and a tap that nothing answered.
    void noteWhatWaits(std::string_view name, const platform::ui::test::Driver::TimeMark& mark);

    platform::ui::test::Driver& ui_;
    /// What the commands print goes through these to `out` and `err`, with
    /// control characters escaped: the users' texts (labels, list names,
    /// transcript lines) never reach a terminal as its commands.
    std::unique_ptr<struct EscapedStreams> escaped_;
    std::ostream& out_;
    std::ostream& err_;
    int pushesSent_ = 0;
    /// The developer menu made for the console, once asked for.
    std::shared_ptr<struct ConsoleSecretMenu> secretMenu_;
    // The classes of the screens (view controllers) shown in a visible
    // window since the start, looked at after every command and every step
    // of a wait; `screens` prints them.
    std::set<std::string> screensSeen_;
    void noteScreens();
    /// Set by `audit screens`: audits each screen shown after a command.
    std::shared_ptr<class ScreenAuditLog> screenAudits_;
    /// The reviewed design list `audit` sets aside (read at its first use).
    std::shared_ptr<const class AuditDesign> auditDesign_;
};

}  // namespace quorvo::host
