/*
 * Runs command lines, from a script or an interactive prompt, against the UI driver. Both loops
 * hand each line to execute, which finds the first word in the families' verb tables, runs that
 * row's function on the words that follow and turns its Outcome into usage or error text. A
 * DriverError is caught there and becomes a failed outcome. What verbs and errors print passes
 * through buffers that escape control characters. Around a verb, execute also defers the writing
 * of user defaults, notes the screens shown and reports timed work left waiting.
 */
#include "host/CommandInterpreter.hpp"

#include "Termination.hpp"

#include <fmt/core.h>

#include <array>
#include <cctype>
#include <vector>
#include <istream>
#include <ostream>
#include <utility>

#include "Console.hpp"
#include "ScreenAuditLog.hpp"
#include "host/AppLog.hpp"
#include "host/HostOptions.hpp"
#include "host/StartupCosts.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::host {

using platform::ui::test::DriverError;

namespace {

// Writes what it is given to another stream buffer, with the control
// characters but the line feed and the tab escaped ("\x1b"), and the C1
// controls that UTF-8 writes as 0xC2 0x80-0x9F too ("\u009b"): an escape
// sequence in a user's text shows as text instead of moving the cursor,
// clearing the screen or retitling the terminal.
class ControlEscapingBuffer : public std::streambuf {
public:
    explicit ControlEscapingBuffer(std::streambuf* to) : to_(to) {}
    ~ControlEscapingBuffer() override {
        // A lead byte that ended the output was held back by put and would be lost if it were not
        // written here. The target buffer must therefore outlive this one.
        if (leadPending_) to_->sputc(kC1Lead);
    }

protected:
    int_type overflow(int_type ch) override {
        // Called with eof there is no character to write; any value other than eof reports
        // success.
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        return put(static_cast<unsigned char>(traits_type::to_char_type(ch))) ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) {
            // The count returned is of input bytes taken, not of bytes written: an escape writes
            // more than it takes, and a held lead byte counts as taken.
            if (!put(static_cast<unsigned char>(s[i]))) return i;
        }
        return n;
    }
    // A held lead byte stays held across a flush, so a character whose two bytes arrive on either
    // side of one is still judged as a whole.
    int sync() override { return to_->pubsync(); }

private:
    static constexpr char kC1Lead = '\xc2';

    bool write(std::string_view text) {
        return to_->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
               static_cast<std::streamsize>(text.size());
    }
    bool put(unsigned char c) {
        if (leadPending_) {
            leadPending_ = false;
            if (c >= 0x80 && c <= 0x9f) return write(fmt::format("\\u{:04x}", c));
            // The held byte did not begin a C1 control, so it goes out first to keep the order;
            // the current byte then goes through the tests below like any other, and may itself be
            // a new lead.
            if (!write(std::string_view(&kC1Lead, 1))) return false;
        }
        if (c == static_cast<unsigned char>(kC1Lead)) {
            leadPending_ = true;
            return true;
        }
        // The carriage return is escaped too, as \x0d, since it could overwrite the line already
        // shown. Bytes from 0x80 up pass through, which keeps other UTF-8 text whole.
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return write(fmt::format("\\x{:02x}", c));
        const char byte = static_cast<char>(c);
        return write(std::string_view(&byte, 1));
    }

    std::streambuf* to_;
    bool leadPending_ = false;
};

}  // namespace

// The buffers are declared before the streams that point at them, so they are built first and
// destroyed last. They write to the stream buffers that out and err had at construction, which
// must outlive this object.
struct EscapedStreams {
    EscapedStreams(std::ostream& out, std::ostream& err) : outBuffer(out.rdbuf()), errBuffer(err.rdbuf()) {}
    ControlEscapingBuffer outBuffer, errBuffer;
    std::ostream out{&outBuffer};
    std::ostream err{&errBuffer};
};

namespace {

// --- The console's own verbs ------------------------------------------------

Outcome help(Console& c, Arguments& args);

Outcome log(Console& c, Arguments& args) {
    std::size_t count = 20;
    if (auto w = args.word()) {
        const auto n = parseIndex(*w);
        // parseIndex accepts 0, so that is refused here, as is a second word after the number.
        if (!n || *n == 0 || !args.atEnd()) {
            args.error = fmt::format("{} is not a number of lines (1 or more)", *w);
            return Outcome::invalid;
        }
        count = static_cast<std::size_t>(*n);
    }
    const AppLog* appLog = c.host.appLog;
    if (!appLog) {
        args.error = "log: the app's log is not kept here";
        return Outcome::failed;
    }
    // Asking for more than AppLog keeps gives what it has, so the heading prints the number of
    // lines returned beside the total ever logged.
    const auto lines = appLog->lastLines(count);
    c.out << fmt::format("log: the last {} of {} lines{}\n", lines.size(), appLog->lineCount(),
                         appLog->opened() ? " of " + appLog->file().string() : std::string());
    for (const auto& line : lines) c.out << line << "\n";
    c.out << std::flush;
    return Outcome::done;
}

Outcome startup(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    StartupCosts::process().print(c.out);
    return Outcome::done;
}

// `device`, `info` and `time`: read by the host before the launch.
Outcome launchSetting(Console&, Arguments& args) {
    // Four verbs share this function; args.verb, set by execute, tells it which name to put in the
    // message.
    args.error = fmt::format(
        "{}: the app has launched already: launch settings go at the top of a script, before any other "
        "command (or --{} on the command line)",
        args.verb, args.verb);
    return Outcome::failed;
}

Outcome quit(Console&, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    return Outcome::quit;
}

// Rows of launchSetting are here so that help lists them and a late use gets its explanation
// instead of "unknown command". The table needs help declared ahead, because help itself reads
// this table through kFamilies.
constexpr Verb kConsoleVerbs[] = {
    {"startup", "", "print what the start cost: each phase of the host's start and each start-up step, in ms",
     startup},
    {"log", "[N]", "print the latest N lines of the app's log (default 20; the whole log is in DATA/app.log)", log},
    {"device", "KEY=VALUE", "a fact of the device before the launch, as --device: only at the top of a script",
     launchSetting},
    {"info", "KEY=JSON", "a key of the app's Info.plist before the launch, as --info: only at the top of a script",
     launchSetting},
    {"defaults", "KEY=JSON", "a key of the app's user defaults before the launch, as --defaults: only at the top of a "
     "script", launchSetting},
    {"time", "YYYY-MM-DDTHH:MM:SSZ", "the UTC time the app's clock starts at, as --time: only at the top of a script",
     launchSetting},
    {"help", "[COMMAND | WORD]", "list the commands; show one; or find those whose name or description holds WORD", help},
    {"quit", "", "leave (also: exit, end of input)", quit},
};

/// Every family, in the order `help` lists them.
struct Family {
    std::string_view title;
    // A function rather than a span, because its address is a constant that a constexpr table can
    // hold even when the verbs are defined in another source file.
    std::span<const Verb> (*verbs)();
};
constexpr Family kFamilies[] = {
    {"The screen", screenVerbs},
    {"Time", timeVerbs},
    {"The device and its permissions", deviceVerbs},
    {"The phone and the line", phoneVerbs},
    {"Notifications", notificationVerbs},
    {"The built-in sandbox", sandboxVerbs},
    {"The console", consoleVerbs},
};

// Matches the whole name, case included, and takes the first hit in family order. The pointer is
// to a row of the family's table, so the tables must outlive its use.
const Verb* verbNamed(std::string_view name) {
    if (name == "exit") name = "quit";
    for (const auto& family : kFamilies) {
        for (const auto& verb : family.verbs()) {
            if (verb.name == name) return &verb;
        }
    }
    return nullptr;
}

void printVerb(Console& c, const Verb& verb) {
    c.out << fmt::format("  {:<24} {}\n", fmt::format("{} {}", verb.name, verb.arguments), verb.help);
}

// `help`: every command by family; `help NAME`: that command, and the others
// that speak of it; `help WORD`: the commands whose name or description holds
// WORD (in any case), so that a verb is found by what one wants to do.
Outcome help(Console& c, Arguments& args) {
    auto name = args.word();
    if (!args.atEnd()) return Outcome::invalid;
    if (name) {
        // A quoted blank such as "" arrives as a word. An empty one would be found in every text
        // and list every command as related, so it is turned down.
        if (name->find_first_not_of(" \t") == std::string::npos) {
            args.error = "give a word to look for (help alone lists every command)";
            return Outcome::invalid;
        }
        const auto* verb = verbNamed(*name);
        if (verb) c.out << fmt::format("{} {}\n  {}\n", verb->name, verb->arguments, verb->help);
        const auto word = lowered(*name);
        std::vector<const Verb*> related;
        for (const auto& family : kFamilies) {
            for (const auto& other : family.verbs()) {
                // Rows are told apart by address; the command already printed in full is not
                // repeated among the others.
                if (&other == verb) continue;
                if (lowered(other.name).find(word) != std::string::npos ||
                    lowered(other.help).find(word) != std::string::npos ||
                    lowered(other.arguments).find(word) != std::string::npos) {
                    related.push_back(&other);
                }
            }
        }
        if (!verb && related.empty()) {
            args.error = fmt::format("help: no command's name or description holds \"{}\" (help lists them all)", *name);
            return Outcome::failed;
        }
        if (!related.empty()) {
            c.out << (verb ? fmt::format("Other commands about {}:\n", *name)
                           : fmt::format("Commands about {}:\n", *name));
            for (const auto* other : related) printVerb(c, *other);
        }
        c.out << std::flush;
        return Outcome::done;
    }
    c.out << "Commands (ID: a view's accessibility identifier or its text, quoted when it has spaces; ID#N: the N-th "
             "of several):\n";
    for (const auto& family : kFamilies) {
        c.out << family.title << ":\n";
        for (const auto& verb : family.verbs()) printVerb(c, verb);
    }
    c.out << "help WORD lists the commands that speak of WORD (help share, help memo, help list); `ids` lists the "
             "identifiers of the screen in front, with what each view is and shows.\n"
          << std::flush;
    return Outcome::done;
}

}  // namespace

std::span<const Verb> consoleVerbs() { return kConsoleVerbs; }

// Console keeps a reference to escaped_->out, so escaped_ has to be initialised before console_
// and outlive it.
CommandInterpreter::CommandInterpreter(platform::ui::test::Driver& ui, std::ostream& out, std::ostream& err)
    : escaped_(std::make_unique<EscapedStreams>(out, err)),
      console_(std::make_unique<Console>(*this, ui, escaped_->out)) {}

// Defined here because the unique_ptr members need the complete EscapedStreams and Console types
// to delete them.
CommandInterpreter::~CommandInterpreter() = default;

// Reads the line as execute would, without running it. `keys` is kept only when followed by
// sandbox-code, `login verify` only when followed by sandbox, and `pushToken` only when its next
// word is fail; other `login` lines and other verbs are kept. A verb that takes a value which must
// stay out of the history needs its own case here.
bool CommandInterpreter::keptInHistory(std::string_view line) {
    Arguments args{line, {}};
    const auto name = args.word();
    if (!name) return true;
    if (*name == "keys") return args.text() == "sandbox-code";
    // The order matters: word() consumes the subcommand, and text() then reads what follows it.
    if (*name == "login") return args.word() != "verify" || args.text() == "sandbox";
    if (*name == "pushToken") return args.word() == "fail";
    return true;
}

std::vector<std::string> CommandInterpreter::commandNames() {
    std::vector<std::string> names;
    for (const auto& family : kFamilies) {
        for (const auto& verb : family.verbs()) names.emplace_back(verb.name);
    }
    // exit has no row of its own, since verbNamed maps it to quit, so it is added by hand.
    names.emplace_back("exit");
    return names;
}

CommandInterpreter::Outcome CommandInterpreter::execute(std::string_view line, std::string_view where) {
    Console& c = *console_;
    std::ostream& err = escaped_->err;
    Arguments args{line, {}};
    // atEnd skips the leading blanks first, so front() is the first real character and is not read
    // on an empty line. Blank lines and # comments count as done.
    if (args.atEnd() || args.rest.front() == '#') return Outcome::done;
    const auto name = args.word().value_or("");
    // args.verb is a view into name, which therefore has to live until the verb has returned.
    args.verb = name;
    const std::string prefix = where.empty() ? std::string() : fmt::format("{}: ", where);
    const Verb* verb = verbNamed(name);
    try {
        // What the app changes in its defaults while one command runs (a
        // wait's many turns, a screen's first load) is written once the
        // command ends, not file by file on every change.
        std::optional<platform::UserDefaults::DeferredWrites> defaultsWrites(std::in_place);
        // Taken before the verb runs, so that noteWhatWaits can ask for what was scheduled since.
        const auto mark = c.ui.timeMark();
        Outcome outcome = verb ? verb->run(c, args) : Outcome::invalid;
        // Ends the deferral before the follow-up work below. When the verb throws, unwinding
        // destroys the object instead.
        defaultsWrites.reset();
        c.noteScreens();
        if (outcome == Outcome::done && verb) noteWhatWaits(*verb, mark);
        if (c.screenAudits) c.screenAudits->look(c.ui, c.out, c.settledBesidePlaying);
        // The flag describes the command just run; cleared after the audit has read it, it does
        // not carry over to the next one.
        c.settledBesidePlaying = false;
        if (outcome == Outcome::invalid) {
            if (verb) {
                err << fmt::format("{}{}: {}\nusage: {} {}\n", prefix, name,
                                   args.error.empty() ? "wrong arguments" : args.error, verb->name, verb->arguments);
            } else {
                err << fmt::format("{}unknown command: {} (help lists the commands)\n", prefix, name);
            }
        } else if (outcome == Outcome::failed) {
            err << prefix << args.error << (args.error.ends_with('\n') ? "" : "\n");
        }
        return outcome;
    } catch (const DriverError& e) {
        // The driver's reason, then the views around what the command named
        // (its first word), not the whole screen tree the driver ends with.
        const std::string_view message = e.what();
        std::string shown = withoutScreen(message);
        if (message.find("Screen:\n") != std::string_view::npos) {
            // The verb has consumed args, so the line is read afresh: for `tap "Call me"` the
            // second word, Call me, is what around looks for.
            Arguments again{line, {}};
            (void)again.word();
            shown += c.around(again.word().value_or(""));
        }
        err << prefix << name << ": " << shown << (shown.ends_with('\n') ? "" : "\n");
        return Outcome::failed;
    }
}

// Called only after a verb that succeeded. With three timed actions and the last due in 2.5 s, it
// ends with "3 actions wait, the last for 2.5 s (advance 2.5 runs them)".
void CommandInterpreter::noteWhatWaits(const Verb& verb, const platform::ui::test::Driver::TimeMark& mark) {
    Console& c = *console_;
    // An ignored tap does not fail the command, so this line is the only sign of it in the output
    // here.
    if (verb.name == "tap") {
        if (const auto& ignored = c.ui.lastTapIgnored()) {
            c.out << fmt::format("tap: nothing answered the tap: {}\n", *ignored);
        }
    }
    if (!verb.acting) return;
    const auto waiting = c.ui.waitingSince(mark, kWaitHorizon);
    if (waiting.timed == 0) return;
    const auto until = secondsWord(waiting.timedUntil);
    if (waiting.timed == 1) {
        c.out << fmt::format("{}: 1 action waits for {} s (advance {} runs it)\n", verb.name, until, until);
    } else {
        c.out << fmt::format("{}: {} actions wait, the last for {} s (advance {} runs them)\n", verb.name,
                             waiting.timed, until, until);
    }
    c.out << std::flush;
}

int CommandInterpreter::runScript(std::istream& in, std::string_view name, int linesBefore,
                                  std::optional<std::string> firstLine) {
    std::string line;
    // firstLine is tested before getline, so no line is read from the stream and lost while it is
    // pending.
    for (int number = linesBefore + 1; terminationSignal == 0 && (firstLine || std::getline(in, line)); ++number) {
        if (terminationSignal != 0) break;  // the signal came while the line was read
        if (firstLine) line = *std::exchange(firstLine, std::nullopt);
        // Scripts with CRLF line ends leave the carriage return on the line, where it would become
        // part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        switch (execute(line, fmt::format("{}:{}", name, number))) {
            case Outcome::done: break;
            case Outcome::quit: return 0;
            case Outcome::failed: return exitFailed;
            case Outcome::invalid: return exitInvalid;
        }
    }
    return 0;
}

// Unlike a script, the prompt goes on after a failed or invalid command; only quit, the end of
// input or a signal ends it, and the result is 0 in each case.
int CommandInterpreter::runConsole(LineSource& lines, std::string_view prompt) {
    while (terminationSignal == 0) {
        auto line = lines.readLine(prompt);
        if (!line || terminationSignal != 0) break;
        if (execute(*line) == Outcome::quit) return 0;
    }
    return 0;
}

}  // namespace quorvo::host
