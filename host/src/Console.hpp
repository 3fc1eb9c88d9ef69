#pragma once
// What the console's verbs share. Every verb is one row of a table: its
// name, its arguments and help as `help` prints them, and the function that
// runs it. The verbs live in files by what they drive, each file with its
// own table:
//
//   ScreenVerbs.cpp        the screen: reading it, touching it, typing, alerts
//   TimeVerbs.cpp          virtual time: advance, settle, wait, absent
//   DeviceVerbs.cpp        the device and its permissions: audio, network,
//                          the app's system entry points, the developer menu
//   PhoneVerbs.cpp         the phone and the line: calls, access numbers,
//                          recordings, the login by SMS code
//   NotificationVerbs.cpp  notifications: pushes and their authorisation
//   SandboxVerbs.cpp       the built-in sandbox's documents and settings
//   CommandInterpreter.cpp the console itself (help, log, quit), and the
//                          running of a line
//
// A verb's function reads its words from Arguments and answers an Outcome:
// `invalid` prints its usage (with `args.error` when set), `failed` prints
// `args.error`. Adding a verb is adding a row to its family's table.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "host/CommandInterpreter.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/uikit/UIDriver.hpp"

namespace quorvo::host {

using Outcome = CommandInterpreter::Outcome;
using platform::Clock;

/// The words of one line after the verb, read one at a time.
struct Arguments {
    std::string_view rest;
    std::string error;
    /// The verb being run (several verbs share a function).
    std::string_view verb;

    void skipSpaces() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    }
    bool atEnd() {
        skipSpaces();
        return rest.empty();
    }
    /// A quoted word, or nothing with `error` set when the quote is not closed.
    std::optional<std::string> quoted();
    std::optional<std::string> word();
    /// The rest of the line: one quoted word, or the text as typed (trailing
    /// spaces dropped).
    std::optional<std::string> text();
    /// Reads the named words; false (and the line is invalid) when one is
    /// missing or one too many is given.
    template <class... Words>
    bool words(Words&... into) {
        bool ok = true;
        auto one = [&](std::string& to) {
            auto w = ok ? word() : std::nullopt;
            if (!w) ok = false;
            else to = std::move(*w);
        };
        (one(into), ...);
        return ok && atEnd();
    }
};

struct ConsoleSecretMenu;
class ScreenAuditLog;
class AuditDesign;

/// The state the verbs share, and the host's hooks (through `host`).
class Console {
public:
    Console(CommandInterpreter& host, platform::ui::test::Driver& ui, std::ostream& out)
        : host(host), ui(ui), out(out) {}

    /// The interpreter's hooks into the host: the built-in sandbox, the
    /// launched app, the app's log.
    CommandInterpreter& host;
    platform::ui::test::Driver& ui;
    /// What a verb prints (control characters escaped).
    std::ostream& out;

    int pushesSent = 0;
    /// The developer menu made for the console, once asked for.
    std::shared_ptr<ConsoleSecretMenu> secretMenu;
    /// The classes of the screens (view controllers) shown in a visible
    /// window since the start, looked at after every command and every step
    /// of a wait; `screens` prints them.
    std::set<std::string> screensSeen;
    /// Set by `audit screens`: audits each screen shown after a command.
    std::shared_ptr<ScreenAuditLog> screenAudits;
    /// The reviewed design list `audit` sets aside (read at its first use).
    std::shared_ptr<const AuditDesign> auditDesign;
    /// Set by a settle that ended everything but a playing recording's
    /// progress: the screen is as much at rest as it comes while it plays.
    bool settledBesidePlaying = false;

    /// The whole screen tree, for `screen` and the messages that need it.
    std::string screenText() const;
    void noteScreens();
    /// What a failed look for `query` prints instead of the whole tree: the
    /// views of the front screen (each window's topmost presentation) that
    /// match it in part (identifier or text, either way round, or a word of
    /// it), front to back, and what covers the centre of the one it names;
    /// `screen` prints the whole tree.
    std::string around(std::string_view query) const;
    /// Runs before each move of the clock (the host's beforeTimeMoves).
    void letTheWorldCatchUp();
};

/// One verb of the console.
struct Verb {
    std::string_view name;
    std::string_view arguments;
    std::string_view help;
    Outcome (*run)(Console&, Arguments&);
    /// Acts on the app as a person would: afterwards the console says when
    /// what it started waits for time.
    bool acting = false;
};

// The families' tables, in the order `help` lists them.
std::span<const Verb> screenVerbs();
std::span<const Verb> timeVerbs();
std::span<const Verb> deviceVerbs();
std::span<const Verb> phoneVerbs();
std::span<const Verb> notificationVerbs();
std::span<const Verb> sandboxVerbs();
std::span<const Verb> consoleVerbs();

/// The default limit of `wait` and of the waits of other verbs.
constexpr auto kDefaultWait = std::chrono::seconds(10);
/// How far a wait moves the clock between looks at the screen.
constexpr auto kWaitStep = std::chrono::milliseconds(100);
/// The longest single move of the clock a command accepts.
constexpr auto kMaxAdvance = std::chrono::hours(24 * 366);
/// How far ahead a command looks for the timed work it started.
constexpr auto kWaitHorizon = std::chrono::seconds(10);

/// "2", "0.5", "2s", "250ms": a time from 0 to kMaxAdvance; otherwise
/// nothing, with `error` saying what is wrong.
std::optional<Clock::duration> parseSeconds(std::string_view text, std::string& error);
/// A whole number from 0.
std::optional<long> parseIndex(std::string_view text);
/// A finite number.
std::optional<double> finiteNumber(std::string_view text);
/// "2.5 s".
std::string secondsText(Clock::duration d);
/// "2.5" (to the millisecond).
std::string secondsWord(Clock::duration d);
/// A driver's failure message without the screen tree it ends with.
std::string withoutScreen(std::string_view message);
/// Whether the app plays a recording (its position moves with the clock).
bool recordingPlays();
/// The text with its ASCII letters in lower case.
std::string lowered(std::string_view text);
/// A user's text on one line of the output: its line breaks and tabs as
/// escapes.
std::string oneLine(std::string_view text);
/// How far the phone's clock has been set from the network's time (the
/// built-in sandbox keeps the network's), by the `clock` command.
std::chrono::system_clock::duration phoneClockShift();

}  // namespace quorvo::host
