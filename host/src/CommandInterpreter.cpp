#include "host/CommandInterpreter.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <utility>

#include "Dependencies/DependencyValues.hpp"
#include "DriverVerbs.hpp"
#include "ScreenAuditLog.hpp"
#include "host/AppLog.hpp"
#include "host/HostOptions.hpp"
#include "host/StartupCosts.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "SecretMenuImplementation/KeyWindow.hpp"
#include "SecretMenuImplementation/Presentation.hpp"
#include "SecretMenuImplementation/SecretMenuLive.hpp"
#include "Tinglet/Tinglet.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/services/UserNotifications.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/system/PermissionPrompts.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/webkit/WebView.hpp"

namespace quorvo::host {

using platform::Clock;
using platform::ui::test::DriverError;

namespace {

struct CommandInfo {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
};

constexpr CommandInfo kCommands[] = {
    {"screen", "", "print the visible windows as an indented tree"},
    {"screenshot", "FILE.png", "draw the visible windows to the PNG file FILE.png, at the screen's size"},
    {"tap", "ID", "touch the view at its centre"},
    {"longPress", "ID [SECONDS]", "press the view for SECONDS (default 1)"},
    {"type", "ID TEXT", "focus the text field and type TEXT"},
    {"clear", "ID", "focus the text field (or search bar) and delete its text"},
    {"keys", "TEXT | sandbox-code",
     "press keys one at a time into the focused field (sandbox-code: the code the built-in sandbox last sent)"},
    {"swipe", "ID DIRECTION", "a quick drag on the view: up, down, left or right"},
    {"scroll", "ID TO", "drag the scroll view to TO: top, bottom, Y or X,Y"},
    {"tapRow", "ID SECTION ROW", "tap a row of the table ID"},
    {"tapInRow", "ID SECTION ROW VIEW [SECONDS]",
     "touch the view VIEW inside a row of the table ID (held SECONDS: a long press)"},
    {"swipeAction", "ID SECTION ROW TITLE", "swipe a row of the table ID open and tap its action TITLE"},
    {"alertType", "INDEX TEXT", "type TEXT into the text field INDEX (from 0) of the alert in front"},
    {"alert", "BUTTON", "tap the button of the alert in front"},
    {"drag", "ID DX DY", "a slow drag on the view by DX, DY points (a scrub)"},
    {"shared", "", "print what the share sheet in front offers; a shared file's name and text (or kind and size)"},
    {"back", "", "tap the navigation bar's back button"},
    {"link", "TEXT", "follow the link showing TEXT on the web page on screen, once it has loaded (a sign-in page, ...)"},
    {"advance", "SECONDS", "move virtual time (2, 0.5, 2s, 250ms; at most 366 days)"},
    {"settle", "",
     "run ready work and let running animations and transitions end (moving the clock); other timed work waits"},
    {"wait", "ID [SECONDS]", "advance virtual time until ID is on screen (default 10 s)"},
    {"expect", "ID [TEXT]", "check that ID is on screen and, when given, that its text is TEXT"},
    {"absent", "ID [SECONDS]",
     "check that ID is not on screen (SECONDS: advance virtual time until it has gone, at most SECONDS)"},
    {"count", "ID N", "check that the table or collection ID holds N rows (items), all its sections together"},
    {"sdk", "[NAME]", "print the calls the app made to the third-party SDKs (or to the one named)"},
    {"push", "PAYLOAD", "a remote notification reaches the app (a JSON object, or KEY=VALUE texts)"},
    {"pushTap", "[ID] [ACTION]", "open a delivered notification (the latest; ACTION open, dismiss or an id)"},
    {"notifications", "", "print the authorisation, the registrations and the delivered notifications"},
    {"notificationAuth", "STATUS", "set the authorisation: notDetermined, denied, authorized, provisional, ephemeral"},
    {"notificationAnswer", "ANSWER", "what the next prompts answer: granted, denied, or error [MESSAGE]"},
    {"pushToken", "HEX|fail [MESSAGE]", "what the next registrations deliver: a device token, or a failure"},
    {"permission", "NAME allow|deny|limited",
     "answer the system's waiting permission alert NAME (notifications, contacts, tracking, microphone, speech), "
     "or the next prompt of a kind that takes its answer ahead (contacts)"},
    {"volume", "LEVEL", "set the device's output volume, 0 to 1, as the volume buttons do"},
    {"interruption", "begin | end [resume]",
     "another party takes the phone's audio (a call comes in: what plays or records pauses) or gives it back "
     "(resume: it says the app may play on)"},
    {"microphone", "FILE | tone HZ | silence", "what the microphone hears from now on: a sound file, a tone or silence"},
    {"voiceover", "on|off", "switch VoiceOver on or off in the device's accessibility settings"},
    {"network", "[wifi | cellular | offline | delay SECONDS [PATH]]",
     "print the device's network, or put the phone on Wi-Fi, on cellular data or offline (every transfer then fails "
     "as without a connection), or make the replies to requests whose path starts with PATH (all of them without "
     "it) reach the app SECONDS of app time late (0: at once)"},
    {"audit", "[screens | design FILE...]",
     "audit the visible screen (contrast, clipped texts, small or covered controls, unlabelled views, missing images, "
     "raw strings keys, overlaps): it fails with the findings that the reviewed design list (the project's "
     "host/tests/audit-design*.txt, or the FILEs of `audit design`) does not name, and says how many design findings "
     "it set aside; `audit screens` audits every screen shown from now on once it is at rest, printing "
     "`audit: SCREEN: FINDING` lines"},
    {"screens", "", "print the class of every screen (view controller) shown since the start, one a line"},
    {"memos", "", "print the signed-in user's voice memos on the device: id, label and duration"},
    {"playing", "", "print what the phone plays (the file, its position, length and speed) and the lock screen's title"},
    {"login", "code NUMBER | verify CODE|sandbox | status",
     "send a login code to NUMBER, enter one (sandbox: the code the built-in sandbox sent), or show the session"},
    {"open", "URL", "the system opens URL in the app (quorvo://record, ...); prints whether the app handled it"},
    {"background", "", "the app moves to the background"},
    {"foreground", "", "the app comes back to the foreground and becomes active"},
    {"secretMenu", "[LEVEL]", "open the developer menu (LEVEL regular or wrenlet, default wrenlet)"},
    {"contacts", "", "print the address book and its authorisation"},
    {"accessNumbers", "[refresh | pick N]",
     "print the access numbers the app holds (* the chosen one), refresh them, or choose the N-th (from 0)"},
    {"phone", "[end [FILE]]", "print the phone's calls, or end the connected one (speaking the audio FILE into it)"},
    {"recordings", "[refresh]",
     "print the calls the recordings store holds and how many each known list holds (refresh: from the backend first)"},
    {"legalUpdate", "", "the built-in sandbox publishes new legal documents: signed-in users must consent again"},
    {"remoteConfig", "KEY JSON",
     "the built-in sandbox's remote configuration sets KEY to the JSON value (the app sees it at its next launch)"},
    {"sandboxSetting", "KEY VALUE", "change a setting of the built-in sandbox (recordings.page_size 50, answer./v3/recording/ '500 Internal error', ...)"},
    {"seedCalls", "N", "the built-in sandbox's library account (+15555550102) holds N calls in all (older ones added)"},
    {"startup", "", "print what the start cost: each phase of the host's start and each start-up step, in ms"},
    {"log", "[N]", "print the latest N lines of the app's log (default 20; the whole log is in DATA/app.log)"},
    {"device", "KEY=VALUE", "a fact of the device before the launch, as --device: only at the top of a script"},
    {"info", "KEY=JSON", "a key of the app's Info.plist before the launch, as --info: only at the top of a script"},
    {"time", "YYYY-MM-DDTHH:MM:SSZ",
     "the UTC time the app's clock starts at, as --time: only at the top of a script"},
    {"help", "[COMMAND]", "list the commands, or show one"},
    {"quit", "", "leave (also: exit, end of input)"},
};

const CommandInfo* command(std::string_view name) {
    for (const auto& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

constexpr auto kDefaultWait = std::chrono::seconds(10);
// How far `wait` moves the clock between looks at the screen.
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// The longest single move of the clock a command accepts.
constexpr auto kMaxAdvance = std::chrono::hours(24 * 366);

// "2", "0.5", "2s", "250ms": a time from 0 to kMaxAdvance; otherwise nothing,
// with `error` saying what is wrong.
std::optional<Clock::duration> parseSeconds(std::string_view text, std::string& error) {
    const std::string_view given = text;
    double scale = 1;
    if (text.ends_with("ms")) {
        scale = 0.001;
        text.remove_suffix(2);
    } else if (text.ends_with("s")) {
        text.remove_suffix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || (ec != std::errc{} && ec != std::errc::result_out_of_range) ||
        end != text.data() + text.size() || std::isnan(value)) {
        error = fmt::format("{} is not a time (2, 0.5, 2s, 250ms)", given);
        return std::nullopt;
    }
    value *= scale;
    const double longest = std::chrono::duration<double>(kMaxAdvance).count();
    if (value < 0 || ec != std::errc{} || !(value <= longest)) {
        error = fmt::format("{} is out of range: a time goes from 0 to {:.0f} s (366 days)", given, longest);
        return std::nullopt;
    }
    return Clock::fromSeconds(value);
}

std::optional<long> parseIndex(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<unsigned> parseDirection(std::string_view text) {
    namespace D = platform::ui::SwipeDirection;
    if (text == "up") return D::up;
    if (text == "down") return D::down;
    if (text == "left") return D::left;
    if (text == "right") return D::right;
    return std::nullopt;
}

std::string secondsText(Clock::duration d) { return fmt::format("{:g} s", Clock::toSeconds(d)); }

}  // namespace

// The words of one line after the command name, read one at a time.
struct CommandInterpreter::Arguments {
    std::string_view rest;
    std::string error;

    void skipSpaces() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    }
    bool atEnd() {
        skipSpaces();
        return rest.empty();
    }
    // A quoted word, or nothing with `error` set when the quote is not closed.
    std::optional<std::string> quoted() {
        const char quote = rest.front();
        rest.remove_prefix(1);
        std::string out;
        while (!rest.empty() && rest.front() != quote) {
            char c = rest.front();
            rest.remove_prefix(1);
            if (quote == '"' && c == '\\' && !rest.empty()) {
                c = rest.front();
                rest.remove_prefix(1);
            }
            out += c;
        }
        if (rest.empty()) {
            error = fmt::format("the quote {} is not closed", quote);
            return std::nullopt;
        }
        rest.remove_prefix(1);
        // "text"#N: the N-th of the views showing the text.
        if (!rest.empty() && rest.front() == '#') {
            const auto end = std::min(rest.find_first_of(" \t"), rest.size());
            const auto digits = rest.substr(1, end - 1);
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
                out += rest.substr(0, end);
                rest.remove_prefix(end);
            }
        }
        if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
            error = "a quoted word must end at a space (or #N to pick one of several views)";
            return std::nullopt;
        }
        return out;
    }
    std::optional<std::string> word() {
        if (atEnd()) return std::nullopt;
        if (rest.front() == '"' || rest.front() == '\'') return quoted();
        auto end = rest.find_first_of(" \t");
        std::string out(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        return out;
    }
    // The rest of the line: one quoted word, or the text as typed (trailing
    // spaces dropped).
    std::optional<std::string> text() {
        if (atEnd()) return std::nullopt;
        if (rest.front() == '"' || rest.front() == '\'') {
            auto out = quoted();
            if (out && !atEnd()) {
                error = "nothing may follow the quoted text";
                return std::nullopt;
            }
            return out;
        }
        auto end = rest.find_last_not_of(" \t\r");
        std::string out(rest.substr(0, end + 1));
        rest = {};
        return out;
    }
};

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
        if (leadPending_) to_->sputc(kC1Lead);
    }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        return put(static_cast<unsigned char>(traits_type::to_char_type(ch))) ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) {
            if (!put(static_cast<unsigned char>(s[i]))) return i;
        }
        return n;
    }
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
            if (!write(std::string_view(&kC1Lead, 1))) return false;
        }
        if (c == static_cast<unsigned char>(kC1Lead)) {
            leadPending_ = true;
            return true;
        }
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return write(fmt::format("\\x{:02x}", c));
        const char byte = static_cast<char>(c);
        return write(std::string_view(&byte, 1));
    }

    std::streambuf* to_;
    bool leadPending_ = false;
};

// A user's text on one line of the output: its line breaks and tabs as
// escapes.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

}  // namespace

struct EscapedStreams {
    EscapedStreams(std::ostream& out, std::ostream& err) : outBuffer(out.rdbuf()), errBuffer(err.rdbuf()) {}
    ControlEscapingBuffer outBuffer, errBuffer;
    std::ostream out{&outBuffer};
    std::ostream err{&errBuffer};
};

CommandInterpreter::CommandInterpreter(platform::ui::test::Driver& ui, std::ostream& out, std::ostream& err)
    : ui_(ui), escaped_(std::make_unique<EscapedStreams>(out, err)), out_(escaped_->out), err_(escaped_->err) {}

CommandInterpreter::~CommandInterpreter() = default;

bool CommandInterpreter::keptInHistory(std::string_view line) {
    Arguments args{line, {}};
    const auto name = args.word();
    if (!name) return true;
    if (*name == "keys") return args.text() == "sandbox-code";
    if (*name == "login") return args.word() != "verify" || args.text() == "sandbox";
    if (*name == "pushToken") return args.word() == "fail";
    return true;
}

std::string CommandInterpreter::screenText() const {
    auto tree = verbs::screen(ui_);
    return tree.empty() ? std::string("(no window is visible)\n") : tree;
}

void CommandInterpreter::noteScreens() {
    std::function<void(const platform::ui::ViewController&)> note = [&](const platform::ui::ViewController& c) {
        screensSeen_.insert(c.className());
        for (const auto& child : c.children()) note(*child);
        if (auto presented = c.presentedViewController()) note(*presented);
    };
    for (platform::ui::Window* w : platform::ui::Window::visibleWindows()) {
        if (auto root = w->rootViewController()) note(*root);
    }
}

std::vector<std::string> CommandInterpreter::commandNames() {
    std::vector<std::string> names;
    for (const auto& c : kCommands) names.emplace_back(c.name);
    names.emplace_back("exit");
    return names;
}

CommandInterpreter::Outcome CommandInterpreter::execute(std::string_view line, std::string_view where) {
    Arguments args{line, {}};
    if (args.atEnd() || args.rest.front() == '#') return Outcome::done;
    const auto name = args.word().value_or("");
    const std::string prefix = where.empty() ? std::string() : fmt::format("{}: ", where);
    try {
        // What the app changes in its defaults while one command runs (a
        // wait's many turns, a screen's first load) is written once the
        // command ends, not file by file on every change.
        std::optional<platform::UserDefaults::DeferredWrites> defaultsWrites(std::in_place);
        const auto mark = ui_.timeMark();
        Outcome outcome = run(name, args);
        defaultsWrites.reset();
        noteScreens();
        if (outcome == Outcome::done) noteWhatWaits(name, mark);
        if (screenAudits_) screenAudits_->look(ui_, out_);
        if (outcome == Outcome::invalid) {
            if (const auto* c = command(name)) {
                err_ << fmt::format("{}{}: {}\nusage: {} {}\n", prefix, name,
                                    args.error.empty() ? "wrong arguments" : args.error, c->name, c->arguments);
            } else {
                err_ << fmt::format("{}unknown command: {} (help lists the commands)\n", prefix, name);
            }
        } else if (outcome == Outcome::failed) {
            err_ << prefix << args.error << (args.error.ends_with('\n') ? "" : "\n");
        }
        return outcome;
    } catch (const DriverError& e) {
        std::string_view message = e.what();
        err_ << prefix << name << ": " << message << (message.ends_with('\n') ? "" : "\n");
        return Outcome::failed;
    }
}

namespace {

// The commands that act on the app as a person would: each says when what it
// started waits for time.
constexpr std::string_view kActingCommands[] = {
    "tap",         "longPress", "type",      "clear",  "keys",     "swipe",      "scroll",
    "tapRow",      "tapInRow",  "swipeAction", "alertType", "alert", "drag",     "back",
    "link",        "open",      "push",      "pushTap", "permission", "background", "foreground",
    "secretMenu",  "interruption",
};

// How far ahead a command looks for the timed work it started.
constexpr auto kWaitHorizon = std::chrono::seconds(10);

std::string secondsWord(Clock::duration d) { return fmt::format("{:g}", std::round(Clock::toSeconds(d) * 1000) / 1000); }

}  // namespace

void CommandInterpreter::noteWhatWaits(std::string_view name, const platform::ui::test::Driver::TimeMark& mark) {
    if (name == "tap") {
        if (const auto& ignored = ui_.lastTapIgnored()) out_ << fmt::format("tap: nothing answered the tap: {}\n", *ignored);
    }
    if (std::ranges::find(kActingCommands, name) == std::end(kActingCommands)) return;
    const auto waiting = ui_.waitingSince(mark, kWaitHorizon);
    if (waiting.timed == 0) return;
    const auto until = secondsWord(waiting.timedUntil);
    if (waiting.timed == 1) {
        out_ << fmt::format("{}: 1 action waits for {} s (advance {} runs it)\n", name, until, until);
    } else {
        out_ << fmt::format("{}: {} actions wait, the last for {} s (advance {} runs them)\n", name, waiting.timed,
                            until, until);
    }
    out_ << std::flush;
}

CommandInterpreter::Outcome CommandInterpreter::run(std::string_view name, Arguments& args) {
    // Reads the named arguments; false (and the line is invalid) when one is
    // missing or one too many is given.
    auto words = [&](auto&... into) {
        bool ok = true;
        auto one = [&](std::string& into) {
            auto w = ok ? args.word() : std::nullopt;
            if (!w) ok = false;
            else into = std::move(*w);
        };
        (one(into), ...);
        return ok && args.atEnd();
    };

    std::string id, a, b;
    if (name == "audit") {
        if (auto mode = args.word()) {
            if (*mode == "design") {
                std::vector<std::filesystem::path> files;
                while (auto file = args.word()) files.emplace_back(*file);
                if (files.empty()) return Outcome::invalid;
                auto design = AuditDesign::read(files);
                if (!design) {
                    args.error = "audit: " + design.error();
                    return Outcome::failed;
                }
                auditDesign_ = std::make_shared<AuditDesign>(std::move(*design));
                return Outcome::done;
            }
            if (*mode != "screens" || !args.atEnd()) return Outcome::invalid;
            if (!screenAudits_) screenAudits_ = std::make_shared<ScreenAuditLog>();
            return Outcome::done;
        }
        if (!auditDesign_) {
            auto design = AuditDesign::read(AuditDesign::listsIn(AuditDesign::projectFolder()));
            if (!design) {
                args.error = "audit: " + design.error();
                return Outcome::failed;
            }
            auditDesign_ = std::make_shared<AuditDesign>(std::move(*design));
        }
        auto look = auditAgainstDesign(ui_, auditDesign_.get());
        if (!look.setAsideLine.empty()) out_ << look.setAsideLine << "\n" << std::flush;
        if (look.faults.empty()) return Outcome::done;
        args.error = std::move(look.failure);
        return Outcome::failed;
    }
    if (name == "screens") {
        if (!args.atEnd()) return Outcome::invalid;
        noteScreens();
        for (const auto& s : screensSeen_) out_ << "screen seen: " << s << "\n";
        out_ << std::flush;
        return Outcome::done;
    }
    if (name == "screen") {
        if (!args.atEnd()) return Outcome::invalid;
        out_ << screenText() << std::flush;
    } else if (name == "screenshot") {
        auto file = args.text();
        if (!file || file->empty()) return Outcome::invalid;
        std::string extension = std::filesystem::path(*file).extension().string();
        std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (extension != ".png") {
            args.error = fmt::format("{} does not end in .png", *file);
            return Outcome::invalid;
        }
        try {
            platform::screenshot::writeScreenPng(*file);
        } catch (const platform::screenshot::ScreenshotError& e) {
            args.error = fmt::format("screenshot: {}", e.what());
            return Outcome::failed;
        }
        const auto size = platform::ui::Screen::bounds().size;
        out_ << fmt::format("screenshot: {} ({} x {})", *file, platform::ui::formatNumber(size.width),
                            platform::ui::formatNumber(size.height))
             << std::endl;
    } else if (name == "tap") {
        if (!words(id)) return Outcome::invalid;
        verbs::tap(ui_, id);
    } else if (name == "longPress") {
        auto w = args.word();
        if (!w) return Outcome::invalid;
        id = *w;
        Clock::duration held = std::chrono::seconds(1);
        if (auto w = args.word()) {
            auto parsed = parseSeconds(*w, args.error);
            if (!parsed || !args.atEnd()) return Outcome::invalid;
            held = *parsed;
        }
        verbs::longPress(ui_, id, held);
    } else if (name == "type") {
        auto w = args.word();
        auto text = w ? args.text() : std::nullopt;
        if (!text) return Outcome::invalid;
        verbs::type(ui_, *w, *text);
    } else if (name == "keys") {
        auto text = args.text();
        if (!text || text->empty()) return Outcome::invalid;
        if (*text == "sandbox-code") {
            const auto phone = "+" + managers::PhoneAuthManager::shared()->normalizedPhoneNumber.value_or("");
            auto sent = sentCode ? sentCode(phone) : std::nullopt;
            if (!sent) {
                args.error = fmt::format("keys: the built-in sandbox has no code for {}", phone);
                return Outcome::failed;
            }
            out_ << "keys: the sandbox sent " << *sent << " to " << phone << std::endl;
            text = *sent;
        }
        verbs::typeKeys(ui_, *text);
    } else if (name == "clear") {
        if (!words(id)) return Outcome::invalid;
        return clear(args, id);
    } else if (name == "swipe") {
        if (!words(id, a)) return Outcome::invalid;
        auto direction = parseDirection(a);
        if (!direction) {
            args.error = fmt::format("no direction {} (up, down, left or right)", a);
            return Outcome::invalid;
        }
        verbs::swipe(ui_, id, *direction);
    } else if (name == "scroll") {
        return scroll(args);
    } else if (name == "tapRow") {
        if (!words(id, a, b)) return Outcome::invalid;
        auto section = parseIndex(a), row = parseIndex(b);
        if (!section || !row) {
            args.error = "SECTION and ROW are numbers from 0";
            return Outcome::invalid;
        }
        verbs::tapRow(ui_, id, static_cast<int>(*section), static_cast<int>(*row));
    } else if (name == "tapInRow") {
        auto table = args.word();
        auto sectionWord = table ? args.word() : std::nullopt;
        auto rowWord = sectionWord ? args.word() : std::nullopt;
        auto view = rowWord ? args.word() : std::nullopt;
        if (!view) return Outcome::invalid;
        auto section = parseIndex(*sectionWord), row = parseIndex(*rowWord);
        if (!section || !row) {
            args.error = "SECTION and ROW are numbers from 0";
            return Outcome::invalid;
        }
        if (auto held = args.word()) {
            auto parsed = parseSeconds(*held, args.error);
            if (!parsed || !args.atEnd()) return Outcome::invalid;
            verbs::longPressInRow(ui_, *table, static_cast<int>(*section), static_cast<int>(*row), *view, *parsed);
        } else {
            verbs::tapInRow(ui_, *table, static_cast<int>(*section), static_cast<int>(*row), *view);
        }
    } else if (name == "swipeAction") {
        auto w = args.word();
        auto sectionText = w ? args.word() : std::nullopt;
        auto rowWord = sectionText ? args.word() : std::nullopt;
        auto title = rowWord ? args.text() : std::nullopt;
        if (!title || title->empty()) return Outcome::invalid;
        auto section = parseIndex(*sectionText), row = parseIndex(*rowWord);
        if (!section || !row) {
            args.error = "SECTION and ROW are numbers from 0";
            return Outcome::invalid;
        }
        verbs::swipeAction(ui_, *w, static_cast<int>(*section), static_cast<int>(*row), *title);
    } else if (name == "alertType") {
        auto w = args.word();
        auto text = w ? args.text() : std::nullopt;
        auto index = w ? parseIndex(*w) : std::nullopt;
        if (!text || !index) {
            if (w && !index) args.error = "INDEX is a number from 0";
            return Outcome::invalid;
        }
        verbs::alertType(ui_, static_cast<std::size_t>(*index), *text);
    } else if (name == "alert") {
        auto title = args.text();
        if (!title) return Outcome::invalid;
        verbs::alertAction(ui_, *title);
    } else if (name == "drag") {
        return drag(args);
    } else if (name == "shared") {
        if (!args.atEnd()) return Outcome::invalid;
        return shared(args);
    } else if (name == "back") {
        if (!args.atEnd()) return Outcome::invalid;
        if (!verbs::exists(ui_, "BackButton")) {
            args.error = fmt::format("back: no back button on screen. Screen:\n{}", screenText());
            return Outcome::failed;
        }
        verbs::tap(ui_, "BackButton");
    } else if (name == "link") {
        if (args.atEnd()) return Outcome::invalid;
        return followLink(args);
    } else if (name == "advance") {
        if (!words(a)) return Outcome::invalid;
        auto d = parseSeconds(a, args.error);
        if (!d) return Outcome::invalid;
        letTheWorldCatchUp();
        verbs::advance(ui_, *d);
    } else if (name == "settle") {
        if (!args.atEnd()) return Outcome::invalid;
        letTheWorldCatchUp();
        const auto started = Clock::now();
        verbs::settle(ui_);
        // What settle leaves alone: timed work other than animations.
        const auto waiting = ui_.waitingSince({}, kWaitHorizon);
        std::string left;
        if (waiting.timed == 1) {
            left = fmt::format("; 1 timed action waits, due in {} s (advance or wait runs it)",
                               secondsWord(waiting.timedNext));
        } else if (waiting.timed > 1) {
            left = fmt::format("; {} timed actions wait, due in {} to {} s (advance or wait runs them)", waiting.timed,
                               secondsWord(waiting.timedNext), secondsWord(waiting.timedUntil));
        }
        out_ << fmt::format("settle: the clock moved {} s{}", secondsWord(Clock::now() - started), left) << std::endl;
    } else if (name == "wait") {
        return wait(args);
    } else if (name == "expect") {
        return expect(args);
    } else if (name == "absent") {
        return absent(args);
    } else if (name == "count") {
        return count(args);
    } else if (name == "sdk") {
        auto sdk = args.word();
        if (!args.atEnd()) return Outcome::invalid;
        const auto calls = platform::services::SDKCallLog::calls(sdk.value_or(""));
        if (calls.empty()) out_ << "(no SDK calls)\n";
        for (const auto& call : calls) out_ << call.text() << "\n";
        out_ << std::flush;
    } else if (name == "push" || name == "pushTap" || name == "notifications" || name == "notificationAuth" ||
               name == "notificationAnswer" || name == "pushToken") {
        return notification(name, args);
    } else if (name == "permission") {
        return permission(args);
    } else if (name == "volume") {
        if (!words(a)) return Outcome::invalid;
        double level = 0;
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), level);
        if (ec != std::errc{} || end != a.data() + a.size() || !(level >= 0 && level <= 1)) {
            args.error = fmt::format("{} is not a volume (0 to 1)", a);
            return Outcome::invalid;
        }
        platform::av::AudioSession::sharedInstance().setOutputVolume(static_cast<float>(level));
    } else if (name == "interruption") {
        auto step = args.word();
        auto option = args.word();
        if (!step || !args.atEnd() || (*step != "begin" && *step != "end") ||
            (option && (*step != "end" || *option != "resume"))) {
            return Outcome::invalid;
        }
        auto& session = platform::av::AudioSession::sharedInstance();
        const bool changed = *step == "begin" ? session.beginInterruption() : session.endInterruption(option.has_value());
        if (!changed) {
            args.error = *step == "begin" ? "interruption: the audio is already interrupted"
                                          : "interruption: nothing interrupts the audio";
            return Outcome::failed;
        }
        verbs::runUntilIdle(ui_);
        out_ << (*step == "begin" ? "interruption: began\n"
                                  : fmt::format("interruption: ended{}\n", option ? ", may resume" : ""))
             << std::flush;
    } else if (name == "microphone") {
        return microphone(args);
    } else if (name == "network") {
        return network(args);
    } else if (name == "voiceover") {
        if (!words(a) || (a != "on" && a != "off")) {
            if (args.error.empty()) args.error = "voiceover takes on or off";
            return Outcome::invalid;
        }
        const bool running = a == "on";
        platform::updateDeviceProfile([running](platform::DeviceProfile& p) { p.voiceOverRunning = running; });
        out_ << "VoiceOver " << a << "\n" << std::flush;
    } else if (name == "memos") {
        if (!args.atEnd()) return Outcome::invalid;
        return memos();
    } else if (name == "playing") {
        if (!args.atEnd()) return Outcome::invalid;
        return playing();
    } else if (name == "open") {
        const auto url = args.text();
        if (!url || url->empty()) return Outcome::invalid;
        if (!app.openURL) {
            args.error = "no app is running";
            return Outcome::failed;
        }
        out_ << fmt::format("open {}: {}\n", *url, app.openURL(*url) ? "handled" : "not handled");
        verbs::runUntilIdle(ui_);
    } else if (name == "background" || name == "foreground") {
        if (!args.atEnd()) return Outcome::invalid;
        const auto& move = name == "background" ? app.enterBackground : app.enterForeground;
        if (!move) {
            args.error = "no app is running";
            return Outcome::failed;
        }
        move();
        verbs::runUntilIdle(ui_);
    } else if (name == "secretMenu") {
        return secretMenu(args);
    } else if (name == "login") {
        return login(args);
    } else if (name == "contacts" || name == "accessNumbers" || name == "phone" ||
               name == "recordings") {
        return phoneLine(name, args);
    } else if (name == "legalUpdate") {
        if (!args.atEnd()) return Outcome::invalid;
        if (!publishLegalUpdate) {
            args.error = "legalUpdate: only the built-in sandbox can publish legal documents";
            return Outcome::failed;
        }
        out_ << "legalUpdate: the legal documents are at version " << publishLegalUpdate() << std::endl;
    } else if (name == "remoteConfig") {
        const auto key = args.word();
        const auto value = args.text();
        if (!key || !value) return Outcome::invalid;
        if (!setRemoteValue) {
            args.error = "remoteConfig: only the built-in sandbox's configuration can be changed";
            return Outcome::failed;
        }
        if (auto refused = setRemoteValue(*key, *value)) {
            args.error = "remoteConfig: " + *refused;
            return Outcome::failed;
        }
        out_ << "remoteConfig: " << *key << " = " << *value << std::endl;
    } else if (name == "sandboxSetting") {
        auto key = args.word();
        auto value = args.word();
        if (!key || !value || !args.atEnd()) return Outcome::invalid;
        if (!sandboxSetting) {
            args.error = "sandboxSetting: only the built-in sandbox has settings";
            return Outcome::failed;
        }
        if (auto refused = sandboxSetting(*key, *value)) {
            args.error = "sandboxSetting: " + *refused;
            return Outcome::failed;
        }
        out_ << "sandboxSetting: " << *key << " = " << *value << std::endl;
    } else if (isLaunchSetting(name)) {
        args.error = fmt::format(
            "{}: the app has launched already: launch settings go at the top of a script, before any other "
            "command (or --{} on the command line)",
            name, name);
        return Outcome::failed;
    } else if (name == "log") {
        return log(args);
    } else if (name == "seedCalls") {
        const auto word = args.word();
        if (!word || !args.atEnd()) return Outcome::invalid;
        int count = 0;
        const auto [end, error] = std::from_chars(word->data(), word->data() + word->size(), count);
        if (error != std::errc() || end != word->data() + word->size() || count < 0 || count > maxSeededCalls) {
            args.error = "seedCalls: N is a whole number from 0 to " + std::to_string(maxSeededCalls);
            return Outcome::invalid;
        }
        if (!seedLibraryCalls) {
            args.error = "seedCalls: only the built-in sandbox can be seeded";
            return Outcome::failed;
        }
        const int added = seedLibraryCalls(count);
        out_ << "seedCalls: the library account holds " << count << " calls or more (" << added << " added)"
             << std::endl;
    } else if (name == "startup") {
        if (!args.atEnd()) return Outcome::invalid;
        StartupCosts::process().print(out_);
    } else if (name == "help") {
        return help(args);
    } else if (name == "quit" || name == "exit") {
        if (!args.atEnd()) return Outcome::invalid;
        return Outcome::quit;
    } else {
        return Outcome::invalid;
    }
    return Outcome::done;
}

// A developer menu for a console whose app has set none up: the app's
// identifiers and monitoring clients when it registered them (the monitoring
// page then shows the app's user id, setup answer and user facts), else no
// identifiers and console monitoring; the main bundle; the level is the one
// last asked for.
struct ConsoleSecretMenu {
    std::shared_ptr<secretmenu::AccessLevel> level = std::make_shared<secretmenu::AccessLevel>();
    std::optional<secretmenu::SecretMenu> menu;
    /// A plain screen to show the menu over when nothing is on screen.
    std::shared_ptr<platform::ui::Window> window;
};

namespace {

secretmenu::SecretMenu makeConsoleMenu(std::shared_ptr<secretmenu::AccessLevel> level) {
    auto& values = dependencies::DependencyValues::current();
    porterly::PorterlyWitness identifiers;
    if (values.contains<porterly::PorterlyWitness>()) {
        identifiers = values.get<porterly::PorterlyWitness>();
    } else {
        identifiers._allIDs = [] { return std::map<std::string, porterly::Id>{}; };
    }
    const tinglet::Tinglet monitoring = values.contains<tinglet::Tinglet>() ? tinglet::tinglet(values)
                                                                             : tinglet::Tinglet::console("secret menu");
    auto bundle = std::make_shared<xbundle::XBundle>(platform::Bundle::main());
    return secretmenu::live([level] { return *level; }, secretmenu::SecretMenu::ActivationStrategy::default_,
                            platform::app::Application::shared(), bundle->displayName().value_or("Quorvo"),
                            identifiers, bundle, monitoring);
}

}  // namespace

CommandInterpreter::Outcome CommandInterpreter::secretMenu(Arguments& args) {
    auto level = secretmenu::AccessLevel::wrenlet;
    if (auto w = args.word()) {
        if (*w == "regular") {
            level = secretmenu::AccessLevel::regular;
        } else if (*w != "wrenlet") {
            args.error = fmt::format("no level {} (regular or wrenlet)", *w);
            return Outcome::invalid;
        }
    }
    if (!args.atEnd()) return Outcome::invalid;
    auto& values = dependencies::DependencyValues::current();
    if (!secretMenu_) secretMenu_ = std::make_shared<ConsoleSecretMenu>();
    if (!secretmenu::keyWindow(*platform::app::Application::shared())) {
        secretMenu_->window = std::make_shared<platform::ui::Window>();
        secretMenu_->window->setRootViewController(std::make_shared<platform::ui::ViewController>());
        secretMenu_->window->makeKeyAndVisible();
    }
    secretmenu::SecretMenu menu;
    if (values.contains<secretmenu::SecretMenu>()) {
        menu = values.get<secretmenu::SecretMenu>();
    } else {
        if (!secretMenu_->menu) {
            secretMenu_->menu = makeConsoleMenu(secretMenu_->level);
            ui_.runUntilIdle();  // the menu's presentation is set up on the next main turn
        }
        *secretMenu_->level = level;
        menu = *secretMenu_->menu;
    }
    menu.present();
    ui_.settle();
    auto manager = secretmenu::SecretMenuPresentationManager::shared();
    if (!manager || !manager->activationObserver->isMenuPresented) {
        args.error = fmt::format("secretMenu: the menu could not be shown (no key window). Screen:\n{}", screenText());
        return Outcome::failed;
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::log(Arguments& args) {
    std::size_t count = 20;
    if (auto w = args.word()) {
        const auto n = parseIndex(*w);
        if (!n || *n == 0 || !args.atEnd()) {
            args.error = fmt::format("{} is not a number of lines (1 or more)", *w);
            return Outcome::invalid;
        }
        count = static_cast<std::size_t>(*n);
    }
    if (!appLog) {
        args.error = "log: the app's log is not kept here";
        return Outcome::failed;
    }
    const auto lines = appLog->lastLines(count);
    out_ << fmt::format("log: the last {} of {} lines{}\n", lines.size(), appLog->lineCount(),
                        appLog->opened() ? " of " + appLog->file().string() : std::string());
    for (const auto& line : lines) out_ << line << "\n";
    out_ << std::flush;
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::help(Arguments& args) {
    auto name = args.word();
    if (!args.atEnd()) return Outcome::invalid;
    if (name) {
        const auto* c = command(*name);
        if (!c) {
            args.error = fmt::format("no command {}", *name);
            return Outcome::invalid;
        }
        out_ << fmt::format("{} {}\n  {}\n", c->name, c->arguments, c->summary);
        return Outcome::done;
    }
    out_ << "Commands (ID: a view's accessibility identifier or its text, quoted when it has spaces; ID#N: the N-th "
            "of several):\n";
    for (const auto& c : kCommands) {
        out_ << fmt::format("  {:<24} {}\n", fmt::format("{} {}", c.name, c.arguments), c.summary);
    }
    return Outcome::done;
}

namespace {
std::optional<double> finiteNumber(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

CommandInterpreter::Outcome CommandInterpreter::drag(Arguments& args) {
    auto id = args.word();
    auto dx = id ? args.word() : std::nullopt;
    auto dy = dx ? args.word() : std::nullopt;
    if (!dy || !args.atEnd()) return Outcome::invalid;
    const auto x = finiteNumber(*dx), y = finiteNumber(*dy);
    if (!x || !y) {
        args.error = "DX and DY are numbers of points";
        return Outcome::invalid;
    }
    verbs::drag(ui_, *id, *x, *y);
    return Outcome::done;
}

namespace {

/// The front-most web view: the last one found walking the windows' views.
platform::web::WebView* frontWebView(platform::ui::View& view) {
    platform::web::WebView* found = dynamic_cast<platform::web::WebView*>(&view);
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) continue;
        if (auto* inner = frontWebView(*child)) found = inner;
    }
    return found;
}

}  // namespace

CommandInterpreter::Outcome CommandInterpreter::followLink(Arguments& args) {
    args.skipSpaces();
    const std::string text(args.rest);
    args.rest = {};
    // The page in front, once it has loaded: its links are those of the page
    // the person sees, not of the one before it.
    auto frontPage = [] {
        platform::web::WebView* page = nullptr;
        for (auto* window : platform::ui::Window::visibleWindows()) {
            if (auto* found = frontWebView(*window)) page = found;
        }
        return page ? page->weakAs<platform::web::WebView>() : std::weak_ptr<platform::web::WebView>();
    };
    // Moves the clock in steps until the page in front has loaded; false
    // when there is none or it is still loading after the default wait.
    auto awaitPage = [&](std::weak_ptr<platform::web::WebView>& page) {
        verbs::runUntilIdle(ui_);
        page = frontPage();
        for (Clock::duration waited{}; waited < kDefaultWait; waited += kWaitStep) {
            if (auto shown = page.lock(); shown && !shown->isLoading()) return true;
            letTheWorldCatchUp();
            verbs::advance(ui_, kWaitStep);
            page = frontPage();
        }
        auto shown = page.lock();
        return shown && !shown->isLoading();
    };
    std::weak_ptr<platform::web::WebView> page;
    const bool loaded = awaitPage(page);
    // As a person does, the link is followed on a page at rest: one still
    // being presented could not be dismissed by what the link leads to.
    if (loaded) verbs::settle(ui_);
    if (!loaded || page.expired()) {
        args.error = page.expired() ? fmt::format("link: no web page on screen. Screen:\n{}", screenText())
                                    : fmt::format("link: the page is still loading after {}", secondsText(kDefaultWait));
        return Outcome::failed;
    }
    auto shown = page.lock();
    for (const auto& link : shown->links()) {
        if (link.text == text) {
            shown->followLink(link);
            shown.reset();
            // The page the link leads to (or the app's answer to it).
            std::weak_ptr<platform::web::WebView> next;
            const bool nextLoaded = awaitPage(next);
            auto after = next.lock();
            out_ << "link: " << text
                 << (!after ? " (the page closed)"
                     : nextLoaded ? std::string(" (the page in front has loaded)")
                              : std::string(" (the page in front is still loading)"))
                 << "\n"
                 << std::flush;
            return Outcome::done;
        }
    }
    std::string offered;
    for (const auto& link : shown->links()) offered += " \"" + link.text + "\"";
    args.error = fmt::format("link: the page has no link \"{}\"; it offers:{}", text,
                             offered.empty() ? std::string(" nothing") : offered);
    return Outcome::failed;
}

namespace {

// The kind of a file's bytes when they are not a text (UTF-8 with no control
// characters but line ends and tabs): a sound or picture format by its
// signature, else "binary data". Nothing for a text.
std::optional<std::string> binaryKind(std::string_view bytes) {
    const auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    if (startsWith("ID3") || (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                              (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0)) {
        return "MP3 audio (audio/mpeg)";
    }
    if (startsWith("ftyp", 4)) return "MPEG-4 audio or video (audio/mp4)";
    if (startsWith("RIFF") && startsWith("WAVE", 8)) return "WAV audio (audio/wav)";
    if (startsWith("\x89PNG\r\n\x1a\n")) return "PNG image (image/png)";
    if (startsWith("\xFF\xD8\xFF")) return "JPEG image (image/jpeg)";
    if (startsWith("%PDF-")) return "PDF document (application/pdf)";
    constexpr const char* binary = "binary data (application/octet-stream)";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return binary;
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return binary;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return binary;
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace

CommandInterpreter::Outcome CommandInterpreter::shared(Arguments& args) {
    auto* sheet = dynamic_cast<platform::ui::ActivityViewController*>(verbs::topViewController(ui_));
    if (!sheet) {
        args.error = fmt::format("shared: no share sheet in front. Screen:\n{}", screenText());
        return Outcome::failed;
    }
    for (const auto& item : sheet->activityItems()) {
        out_ << "shared: " << item << "\n";
        auto url = platform::URL::make(item);
        if (!url || url->scheme() != std::string("file")) continue;
        const std::filesystem::path file = url->path();
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            out_ << "shared file " << file.filename().string() << ": unreadable\n";
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // A text is printed; anything else is named with its kind and size.
        if (const auto kind = binaryKind(text)) {
            out_ << fmt::format("shared file {}: {}, {} bytes\n", file.filename().string(), *kind, text.size());
            continue;
        }
        out_ << "shared file " << file.filename().string() << " (" << text.size() << " bytes):\n" << text << "\n";
    }
    out_ << std::flush;
    return Outcome::done;
}

namespace {

// The text a text field, text view or search bar holds; nothing for another view.
std::optional<std::string> inputText(platform::ui::View& view) {
    if (auto* bar = dynamic_cast<platform::ui::SearchBar*>(&view)) return bar->text();
    if (auto* field = dynamic_cast<platform::ui::TextField*>(&view)) return field->text();
    if (auto* text = dynamic_cast<platform::ui::TextView*>(&view)) return text->text();
    return std::nullopt;
}

}  // namespace

// Focuses the text input and deletes its text; fails unless there was text
// and none is left.
CommandInterpreter::Outcome CommandInterpreter::clear(Arguments& args, const std::string& id) {
    auto& view = verbs::element(ui_, id);
    if (!inputText(view)) {
        args.error = fmt::format("clear: {} is not a text field, text view or search bar: {}", id, view.dumpLine());
        return Outcome::failed;
    }
    verbs::type(ui_, id, "");  // focuses the field (which may fill it in)
    const auto before = inputText(verbs::element(ui_, id));
    if (!before || before->empty()) {
        args.error = fmt::format("clear: {} is empty: nothing was cleared", id);
        return Outcome::failed;
    }
    verbs::deleteBackward(ui_, id, static_cast<int>(before->size()));
    const auto after = inputText(verbs::element(ui_, id));
    if (after && !after->empty()) {
        args.error = fmt::format("clear: {} still reads \"{}\"", id, *after);
        return Outcome::failed;
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::scroll(Arguments& args) {
    auto id = args.word();
    auto to = id ? args.word() : std::nullopt;
    if (!to || !args.atEnd()) return Outcome::invalid;
    // TO: top, bottom, Y or X,Y (X stays when not given).
    auto number = [](std::string_view s) -> std::optional<double> {
        double v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    std::optional<double> x, y;
    if (*to != "top" && *to != "bottom") {
        const std::string_view target = *to;
        const auto comma = target.find(',');
        if (comma == std::string_view::npos) {
            y = number(target);
        } else if ((x = number(target.substr(0, comma)))) {
            y = number(target.substr(comma + 1));
        }
        if (!y) {
            args.error = fmt::format("no offset {} (top, bottom, Y or X,Y)", *to);
            return Outcome::invalid;
        }
    }
    platform::ui::ScrollView* scrollView = nullptr;
    for (auto* v = &verbs::element(ui_, *id); v && !scrollView; v = v->superview()) {
        scrollView = dynamic_cast<platform::ui::ScrollView*>(v);
    }
    if (!scrollView) {
        args.error = fmt::format("scroll: {} is not in a scroll view", *id);
        return Outcome::failed;
    }
    const auto inset = scrollView->adjustedContentInset();
    platform::ui::Point offset = scrollView->contentOffset();
    if (*to == "top") {
        offset.y = -inset.top;
    } else if (*to == "bottom") {
        offset.y = std::max(-inset.top, scrollView->contentSize().height + inset.bottom -
                                            scrollView->bounds().size.height);
    } else {
        offset = {x.value_or(offset.x), *y};
    }
    verbs::scroll(ui_, *id, offset);
    return Outcome::done;
}

namespace {

namespace svc = platform::services;

constexpr std::pair<std::string_view, svc::AuthorizationStatus> kAuthorizationStatuses[] = {
    {"notDetermined", svc::AuthorizationStatus::notDetermined},
    {"denied", svc::AuthorizationStatus::denied},
    {"authorized", svc::AuthorizationStatus::authorized},
    {"provisional", svc::AuthorizationStatus::provisional},
    {"ephemeral", svc::AuthorizationStatus::ephemeral},
};

std::string_view statusName(svc::AuthorizationStatus status) {
    for (const auto& [name, value] : kAuthorizationStatuses) {
        if (value == status) return name;
    }
    return "unknown";
}

// Errors the host scripts carry its own domain.
platform::Error scriptedError(std::string message) {
    return platform::Error("quorvo.host", 1,
                           {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message))}});
}

}  // namespace

CommandInterpreter::Outcome CommandInterpreter::notification(std::string_view name, Arguments& args) {
    auto& center = svc::UserNotificationCenter::current();
    if (name == "push") {
        auto text = args.text();
        if (!text) return Outcome::invalid;
        platform::JSONNode payload = platform::JSONNode::object();
        if (text->starts_with('{') || text->starts_with('[')) {
            try {
                payload = platform::JSONSerialization::jsonObject(*text);
            } catch (const platform::Error& e) {
                args.error = fmt::format("the payload is not JSON: {}", e.localizedDescription());
                return Outcome::invalid;
            }
            if (!payload.isObject()) {
                args.error = "the payload must be a JSON object";
                return Outcome::invalid;
            }
        } else {
            Arguments fields{*text, {}};
            while (auto field = fields.word()) {
                const auto equals = field->find('=');
                if (equals == std::string::npos || equals == 0) {
                    args.error = fmt::format("{} is not KEY=VALUE", *field);
                    return Outcome::invalid;
                }
                payload.objectValue()->set(field->substr(0, equals), platform::JSONNode(field->substr(equals + 1)));
            }
            if (!fields.error.empty()) {
                args.error = fields.error;
                return Outcome::invalid;
            }
        }
        const auto identifier = fmt::format("push-{}", ++pushesSent_);
        const auto answer = center.receive(svc::UserNotification{identifier, "", "", std::move(payload)});
        verbs::runUntilIdle(ui_);
        if (!answer) {
            out_ << identifier << ": no app is listening to notifications\n";
        } else {
            out_ << identifier << (*answer != 0 ? ": presented\n" : ": not presented\n");
        }
        out_ << std::flush;
    } else if (name == "pushTap") {
        auto id = args.word();
        auto action = id ? args.word() : std::nullopt;
        if (!args.atEnd()) return Outcome::invalid;
        const auto delivered = center.deliveredNotifications();
        const svc::UserNotification* target = nullptr;
        for (const auto& n : delivered) {
            if (!id || n.identifier == *id) target = &n;
        }
        if (!target) {
            args.error = id ? fmt::format("pushTap: no delivered notification {}", *id)
                            : std::string("pushTap: no notification is delivered");
            return Outcome::failed;
        }
        std::string actionIdentifier(svc::UNNotificationDefaultActionIdentifier);
        if (action && *action == "dismiss") {
            actionIdentifier = svc::UNNotificationDismissActionIdentifier;
        } else if (action && *action != "open") {
            actionIdentifier = *action;
        }
        center.tap(*target, actionIdentifier);
        verbs::runUntilIdle(ui_);
    } else if (name == "notifications") {
        if (!args.atEnd()) return Outcome::invalid;
        out_ << fmt::format("authorisation: {}; prompts shown: {}; registrations: {}\n",
                            statusName(center.authorizationStatus()), center.promptsShown(),
                            svc::PushRegistration::shared().registrations());
        const auto delivered = center.deliveredNotifications();
        if (delivered.empty()) out_ << "(no delivered notifications)\n";
        for (const auto& n : delivered) {
            out_ << fmt::format("{} {}\n", n.identifier, platform::JSONWriter::write(n.userInfo));
        }
        out_ << std::flush;
    } else if (name == "notificationAuth") {
        std::string status;
        if (auto w = args.word(); w && args.atEnd()) status = *w;
        else return Outcome::invalid;
        for (const auto& [statusText, value] : kAuthorizationStatuses) {
            if (statusText == status) {
                center.setAuthorizationStatus(value);
                return Outcome::done;
            }
        }
        args.error = fmt::format("no status {} (notDetermined, denied, authorized, provisional, ephemeral)", status);
        return Outcome::invalid;
    } else if (name == "notificationAnswer") {
        auto answer = args.word();
        if (!answer) return Outcome::invalid;
        if (*answer == "error") {
            auto message = args.text();
            center.scriptAuthorizationAnswer(false, scriptedError(message.value_or("The authorisation request failed")));
        } else if ((*answer == "granted" || *answer == "denied") && args.atEnd()) {
            center.scriptAuthorizationAnswer(*answer == "granted");
        } else {
            args.error = fmt::format("no answer {} (granted, denied, or error [MESSAGE])", *answer);
            return Outcome::invalid;
        }
    } else if (name == "pushToken") {
        auto token = args.word();
        if (!token) return Outcome::invalid;
        if (*token == "fail") {
            auto message = args.text();
            svc::PushRegistration::shared().scriptFailure(
                scriptedError(message.value_or("The registration for remote notifications failed")));
        } else if (auto bytes = platform::Data::fromHexString(*token); bytes && !bytes->isEmpty() && args.atEnd()) {
            svc::PushRegistration::shared().scriptToken(std::move(*bytes));
        } else {
            args.error = fmt::format("{} is neither hexadecimal bytes nor fail", *token);
            return Outcome::invalid;
        }
    }
    return Outcome::done;
}

// The person answers a system permission alert; the answer must be one of
// the alert's buttons.
CommandInterpreter::Outcome CommandInterpreter::permission(Arguments& args) {
    auto kind = args.word();
    auto answerText = kind ? args.word() : std::nullopt;
    if (!answerText || !args.atEnd()) return Outcome::invalid;
    const auto answer = platform::permissionAnswerNamed(*answerText);
    if (!answer) {
        args.error = fmt::format("{} is not an answer (allow, deny or limited)", *answerText);
        return Outcome::invalid;
    }
    verbs::runUntilIdle(ui_);
    // The alert on screen first; else a kind that takes its answer ahead
    // (the contact store answers its next prompt with it).
    if (!platform::PermissionPrompts::answer(*kind, *answer)) {
        std::string waiting;
        for (const auto& p : platform::PermissionPrompts::waiting()) waiting += (waiting.empty() ? "" : ", ") + p.name;
        const bool alertWaits = !waiting.empty() && waiting.find(*kind) != std::string::npos;
        const auto ahead = alertWaits ? std::expected<void, std::string>(std::unexpected(std::string("its alert waits")))
                                      : platform::system::answerPermissionPrompt(*kind, *answer);
        if (!ahead) {
            args.error = fmt::format("permission: no {} prompt that offers {} is waiting (waiting: {}); {}", *kind,
                                     *answerText, waiting.empty() ? "none" : waiting, ahead.error());
            return Outcome::failed;
        }
    }
    out_ << fmt::format("permission {}: {}\n", *kind, *answerText) << std::flush;
    verbs::runUntilIdle(ui_);
    return Outcome::done;
}

void CommandInterpreter::letTheWorldCatchUp() {
    if (beforeTimeMoves) beforeTimeMoves();
}

CommandInterpreter::Outcome CommandInterpreter::wait(Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    Clock::duration limit = kDefaultWait;
    if (auto w = args.word()) {
        auto parsed = parseSeconds(*w, args.error);
        if (!parsed || !args.atEnd()) return Outcome::invalid;
        limit = *parsed;
    }
    verbs::runUntilIdle(ui_);
    Clock::duration waited{};
    while (!verbs::exists(ui_, *id)) {
        if (waited >= limit) {
            args.error = fmt::format("wait: {} did not appear within {}. Screen:\n{}", *id, secondsText(limit),
                                     screenText());
            return Outcome::failed;
        }
        const auto step = std::min<Clock::duration>(kWaitStep, limit - waited);
        letTheWorldCatchUp();
        verbs::advance(ui_, step);
        waited += step;
        noteScreens();
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::expect(Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    auto expected = args.text();
    if (!args.error.empty()) return Outcome::invalid;
    if (!verbs::exists(ui_, *id)) {
        args.error = fmt::format("expect: {} is not on screen. Screen:\n{}", *id, screenText());
        return Outcome::failed;
    }
    if (expected) {
        const auto actual = verbs::text(ui_, *id);
        if (actual != *expected) {
            args.error = fmt::format("expect: {} reads \"{}\", not \"{}\". Screen:\n{}", *id, actual, *expected,
                                     screenText());
            return Outcome::failed;
        }
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::absent(Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    std::optional<Clock::duration> limit;
    if (auto w = args.word()) {
        limit = parseSeconds(*w, args.error);
        if (!limit || !args.atEnd()) return Outcome::invalid;
    }
    verbs::runUntilIdle(ui_);
    Clock::duration waited{};
    for (auto shown = verbs::shownAs(ui_, *id); !shown.empty(); shown = verbs::shownAs(ui_, *id)) {
        if (!limit || waited >= *limit) {
            std::string lines;
            for (auto* view : shown) lines += "  " + view->dumpLine() + "\n";
            args.error = fmt::format("absent: {} is on screen{}:\n{}Screen:\n{}", *id,
                                     limit ? fmt::format(" after {}", secondsText(*limit)) : std::string(), lines,
                                     screenText());
            return Outcome::failed;
        }
        const auto step = std::min<Clock::duration>(kWaitStep, *limit - waited);
        letTheWorldCatchUp();
        verbs::advance(ui_, step);
        waited += step;
        noteScreens();
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::count(Arguments& args) {
    auto id = args.word();
    auto expected = id ? args.word() : std::nullopt;
    if (!expected || !args.atEnd()) return Outcome::invalid;
    const auto wanted = parseIndex(*expected);
    if (!wanted) {
        args.error = "N is a number from 0";
        return Outcome::invalid;
    }
    verbs::runUntilIdle(ui_);
    const auto held = verbs::rowCount(ui_, *id);
    if (!held) {
        args.error = fmt::format("count: {} is not a table or a collection. Screen:\n{}", *id, screenText());
        return Outcome::failed;
    }
    if (*held != *wanted) {
        args.error = fmt::format("count: {} holds {} rows, not {}. Screen:\n{}", *id, *held, *wanted, screenText());
        return Outcome::failed;
    }
    return Outcome::done;
}

int CommandInterpreter::runScript(std::istream& in, std::string_view name, int linesBefore,
                                  std::optional<std::string> firstLine) {
    std::string line;
    for (int number = linesBefore + 1; firstLine || std::getline(in, line); ++number) {
        if (firstLine) line = *std::exchange(firstLine, std::nullopt);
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

int CommandInterpreter::runConsole(LineSource& lines, std::string_view prompt) {
    while (auto line = lines.readLine(prompt)) {
        if (execute(*line) == Outcome::quit) return 0;
    }
    return 0;
}

// The phone login without its screens: the app's phone authentication
// manager sends and checks the code, the app API keeps the session.
CommandInterpreter::Outcome CommandInterpreter::login(Arguments& args) {
    using managers::PhoneAuthManager;
    auto step = args.word();
    if (!step) return Outcome::invalid;
    struct Answer {
        bool done = false;
        bool success = false;
        std::string text;
    };
    auto answer = std::make_shared<Answer>();
    auto record = [answer](bool success, PhoneAuthManager::ErrorPointer error) {
        answer->done = true;
        answer->success = success;
        answer->text = error ? error->localizedDescription() : std::string();
    };
    auto finish = [&](std::string_view what) {
        // The replies come from the network: each round waits for them.
        for (int round = 0; round < 50 && !answer->done; ++round) ui_.runUntilIdle();
        if (!answer->done) {
            args.error = fmt::format("login: no answer to the {}", what);
            return Outcome::failed;
        }
        if (!answer->success) {
            // One line: the app's message may span several (a code, then the error's text).
            std::string reason;
            for (std::size_t at = 0; at <= answer->text.size();) {
                const auto end = std::min(answer->text.find('\n', at), answer->text.size());
                auto part = answer->text.substr(at, end - at);
                if (part.find_first_not_of(" \t\r") != std::string::npos) reason += (reason.empty() ? "" : "; ") + part;
                at = end + 1;
            }
            args.error = fmt::format("login: {} refused: {}", what, reason.empty() ? "no reason given" : reason);
            return Outcome::failed;
        }
        return Outcome::done;
    };
    auto manager = PhoneAuthManager::shared();
    if (*step == "code") {
        auto number = args.text();
        if (!number || number->empty()) return Outcome::invalid;
        manager->sendCode(*number, record);
        if (auto outcome = finish("code request"); outcome != Outcome::done) return outcome;
        out_ << "login: code sent to " << *number << std::endl;
    } else if (*step == "verify") {
        auto code = args.word();
        if (!code || !args.atEnd()) return Outcome::invalid;
        if (*code == "sandbox") {
            const auto phone = "+" + manager->normalizedPhoneNumber.value_or("");
            auto sent = sentCode ? sentCode(phone) : std::nullopt;
            if (!sent) {
                args.error = fmt::format("login: the built-in sandbox has no code for {}", phone);
                return Outcome::failed;
            }
            code = *sent;
            out_ << "login: the sandbox sent " << *code << " to " << phone << std::endl;
        }
        // The accepted documents' hashes come from the onboarding; the console
        // signs in without them.
        manager->verifyCode(*code, "", "", record);
        if (auto outcome = finish("code"); outcome != Outcome::done) return outcome;
        out_ << "login: signed in" << std::endl;
    } else if (*step == "status") {
        if (!args.atEnd()) return Outcome::invalid;
        const bool signedIn = sdk::QuorvoSDK::shared()->currentSession() != nullptr;
        if (!signedIn) {
            args.error = "login: signed out";
            return Outcome::failed;
        }
        out_ << "login: session held" << std::endl;
    } else {
        return Outcome::invalid;
    }
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::microphone(Arguments& args) {
    const auto first = args.word();
    if (!first) return Outcome::invalid;
    if (*first == "silence" && args.atEnd()) {
        platform::av::Microphone::useSilence();
    } else if (*first == "tone") {
        const auto hz = args.word();
        double frequency = 0;
        if (!hz || !args.atEnd()) return Outcome::invalid;
        auto [end, ec] = std::from_chars(hz->data(), hz->data() + hz->size(), frequency);
        if (ec != std::errc{} || end != hz->data() + hz->size() || !(frequency > 0 && frequency <= 20000)) {
            args.error = fmt::format("{} is not a frequency (above 0, up to 20000 Hz)", *hz);
            return Outcome::invalid;
        }
        platform::av::Microphone::useTone(frequency);
    } else if (args.atEnd()) {
        try {
            platform::av::Microphone::useFile(*first);
        } catch (const std::exception& e) {
            args.error = fmt::format("{}: not a sound file the microphone can play ({})", *first, e.what());
            return Outcome::failed;
        }
    } else {
        return Outcome::invalid;
    }
    out_ << "microphone: " << platform::av::Microphone::describe() << "\n" << std::flush;
    return Outcome::done;
}

bool setDeviceNetwork(std::string_view kind, std::string& error) {
    using platform::NetworkInterface;
    if (kind == "wifi") {
        platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {NetworkInterface::wifi});
    } else if (kind == "cellular") {
        platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {NetworkInterface::cellular});
    } else if (kind == "offline") {
        platform::net::setNetworkPath(platform::NetworkPathStatus::unsatisfied, {});
    } else {
        error = fmt::format("the network is wifi, cellular or offline, not {}", kind);
        return false;
    }
    return true;
}

// The device's network as a user meets it: the path the reachability
// monitors report (and the URL session fails every transfer on while it is
// unsatisfied, -1009) and how late replies come.
CommandInterpreter::Outcome CommandInterpreter::network(Arguments& args) {
    const auto kind = args.word();
    if (kind == "delay") {
        const auto given = args.word();
        const auto path = args.word();
        if (!given || !args.atEnd() || (path && !path->starts_with('/'))) {
            if (path && !path->starts_with('/')) args.error = fmt::format("a path starts with /, not {}", *path);
            return Outcome::invalid;
        }
        const auto delay = parseSeconds(*given, args.error);
        if (!delay) return Outcome::invalid;
        platform::net::setReplyDelay(*delay, path.value_or("/"));
    } else if (kind) {
        if (!args.atEnd()) return Outcome::invalid;
        if (!setDeviceNetwork(*kind, args.error)) return Outcome::invalid;
    }
    const auto path = platform::net::currentNetworkPath();
    std::string on = "offline";
    if (path.status == platform::NetworkPathStatus::satisfied) {
        on = path.usesInterfaceType(platform::NetworkInterface::wifi)       ? "wifi"
             : path.usesInterfaceType(platform::NetworkInterface::cellular) ? "cellular"
                                                                              : "online";
    }
    out_ << "network: " << on << ", replies ";
    const auto delay = platform::net::replyDelay();
    if (delay > Clock::duration::zero()) {
        const auto scope = platform::net::replyDelayPath();
        out_ << secondsText(delay) << " late";
        if (scope != "/") out_ << " under " << scope;
        out_ << "\n";
    } else {
        out_ << "at once\n";
    }
    out_ << std::flush;
    return Outcome::done;
}

CommandInterpreter::Outcome CommandInterpreter::memos() {
    auto queue = quorvo::db::DatabaseManager::shared().dbQueue();
    if (!queue) {
        out_ << "memos: the local database is not open\n" << std::flush;
        return Outcome::failed;
    }
    // What the signed-in user has: the memos of other accounts on the device
    // are not theirs to see.
    const auto memos = sdk::QuorvoSDK::shared()->recordings->localCalls();
    out_ << fmt::format("memos: {}\n", memos.size());
    for (const auto& memo : memos) {
        if (!memo.recordings || memo.recordings->empty()) continue;
        const auto& row = memo.recordings->front();
        out_ << fmt::format("memo {} \"{}\" {:.1f} s {}\n", row.id, oneLine(row.label.value_or("")), row.duration,
                            row.filetype == sdk::FileType::m4a ? "m4a" : "other");
    }
    out_ << std::flush;
    return Outcome::done;
}

// What the phone's speaker plays and what its lock screen shows of it.
CommandInterpreter::Outcome CommandInterpreter::playing() {
    const auto engine = quorvo::player::AudioPlayerManager::shared();
    const auto& player = engine->player;
    if (player && player->isPlaying()) {
        const std::string file = std::filesystem::path(player->url().path()).filename().string();
        const double rate = player->enableRate ? player->rate() : 1.0;
        out_ << fmt::format("playing: {} at {:.1f} of {:.1f} s, {}x\n", oneLine(file), player->currentTime(),
                            player->duration(), rate);
    } else {
        out_ << "playing: nothing\n";
    }
    std::optional<std::string> title;
    if (const auto info = platform::av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()) {
        if (const auto it = info->find(platform::av::MPMediaItemPropertyTitle); it != info->end()) {
            if (const auto* text = std::any_cast<std::string>(&it->second)) title = *text;
        }
    }
    out_ << (title ? fmt::format("lock screen: \"{}\"\n", oneLine(*title)) : std::string("lock screen: nothing\n"))
         << std::flush;
    return Outcome::done;
}

// What a person does with the phone around the app: permission answers, the
// address book, the phone line; and what the app holds of the recording
// line and of the recordings.
CommandInterpreter::Outcome CommandInterpreter::phoneLine(std::string_view name, Arguments& args) {
    namespace sys = platform::system;
    // Network replies: each round waits for them.
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int round = 0; round < 50 && !done(); ++round) ui_.runUntilIdle();
        return done();
    };
    if (name == "contacts") {
        if (!args.atEnd()) return Outcome::invalid;
        static constexpr const char* statuses[] = {"notDetermined", "restricted", "denied", "authorized", "limited"};
        const auto status = static_cast<int>(sys::ContactStore::authorizationStatus());
        out_ << "contacts: " << (status >= 0 && status < 5 ? statuses[status] : "unknown") << "\n";
        for (const auto& c : sys::ContactStore::allContacts()) {
            std::string numbers;
            for (const auto& n : c.phoneNumbers) numbers += fmt::format(" {}:{}", n.label.value_or(""), n.stringValue);
            out_ << fmt::format("  {} {}{}{}\n", c.identifier, c.givenName, c.familyName.empty() ? "" : " " + c.familyName,
                                numbers);
        }
        out_ << std::flush;
    } else if (name == "accessNumbers") {
        auto manager = managers::AccessNumbersManager::shared();
        const auto step = args.word();
        if (step == "refresh") {
            if (!args.atEnd()) return Outcome::invalid;
            manager->refresh();
            if (!waitFor([&] { return !manager->isRefreshing; })) {
                args.error = "accessNumbers: no answer to the refresh";
                return Outcome::failed;
            }
            verbs::runUntilIdle(ui_);
        } else if (step == "pick") {
            const auto index = args.word();
            const auto n = index ? parseIndex(*index) : std::nullopt;
            if (!n || !args.atEnd()) return Outcome::invalid;
            if (static_cast<std::size_t>(*n) >= manager->accessNumbers().size()) {
                args.error = fmt::format("accessNumbers: there is no number {} ({} held)", *n,
                                         manager->accessNumbers().size());
                return Outcome::failed;
            }
            manager->selectAccessNumber(manager->accessNumbers()[static_cast<std::size_t>(*n)], std::nullopt);
            verbs::runUntilIdle(ui_);
        } else if (step) {
            return Outcome::invalid;
        }
        for (const auto& n : manager->accessNumbers()) {
            const bool chosen = manager->selected && *manager->selected == *n;
            out_ << fmt::format("{} {} {} {}\n", chosen ? "*" : " ", n->phoneNumber.value_or("-"),
                                n->countryCode.value_or("-"), n->location.value_or(""));
        }
        if (manager->accessNumbers().empty()) out_ << "(no access numbers)\n";
        out_ << "dial: " << manager->dialNumber().value_or("(nothing chosen)") << std::endl;
    } else if (name == "phone") {
        const auto step = args.word();
        if (step == "end") {
            std::optional<std::filesystem::path> speech;
            if (auto file = args.text()) speech = *file;
            if (speech && !std::filesystem::is_regular_file(*speech)) {
                args.error = fmt::format("phone: no audio file {}", speech->string());
                return Outcome::failed;
            }
            auto ended = sys::Telephony::endCall(speech);
            if (!ended) {
                args.error = "phone: " + ended.error();
                return Outcome::failed;
            }
            if (!ended->failure.empty()) {
                args.error = fmt::format("phone: the network did not take the call's end: {}", ended->failure);
                return Outcome::failed;
            }
            out_ << fmt::format("phone: call to {} ended after {:.1f} s\n", ended->number, ended->seconds);
            verbs::runUntilIdle(ui_);
        } else if (step) {
            return Outcome::invalid;
        }
        const auto calls = sys::Telephony::calls();
        if (calls.empty()) out_ << "phone: no calls\n";
        for (const auto& c : calls) {
            out_ << fmt::format("phone: {} {}{}\n", sys::phoneCallStateName(c.state), c.dialled,
                                c.failure.empty() ? "" : " (" + c.failure + ")");
        }
        out_ << std::flush;
    } else if (name == "recordings") {
        auto manager = recordings::RecordingsManager::shared();
        const auto step = args.word();
        if (step == "refresh") {
            if (!args.atEnd()) return Outcome::invalid;
            // The store keeps the error of its last failed refresh: only a
            // failure of this one fails the command.
            auto center = platform::NotificationCenter::defaultCenter();
            bool failed = false;
            const auto failure = center->addObserver(std::string(recordings::notification::refreshFailed), nullptr,
                                                     [&failed](const platform::Notification&) { failed = true; });
            manager->refresh(true);
            const bool answered = waitFor([&] { return !manager->isRefreshing; });
            if (answered) verbs::runUntilIdle(ui_);
            center->removeObserver(failure);
            if (!answered) {
                args.error = "recordings: no answer to the refresh";
                return Outcome::failed;
            }
            if (failed && manager->errorRefresh) {
                args.error = "recordings: the refresh failed: " + manager->errorRefresh->localizedDescription();
                return Outcome::failed;
            }
        } else if (step) {
            return Outcome::invalid;
        }
        const auto calls = manager->calls();
        out_ << fmt::format("recordings: {} calls\n", calls.size());
        for (const auto& call : calls) {
            double seconds = 0;
            std::size_t count = 0;
            if (call.recordings) {
                count = call.recordings->size();
                for (const auto& r : *call.recordings) seconds += r.duration;
            }
            out_ << fmt::format("  {} {} recording(s) {:.1f} s\n", call.id, count, seconds);
        }
        // The user's lists as last read, with how many of these calls each holds.
        if (!manager->categories.empty()) {
            std::vector<std::string> lists;
            for (const auto& list : manager->categories) {
                const auto held = std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
                    return std::any_of(call.categories.begin(), call.categories.end(),
                                       [&](const auto& entry) { return entry.id == list.id; });
                });
                lists.push_back(fmt::format("{} {}", oneLine(list.name), held));
            }
            out_ << "lists: " << fmt::format("{}", fmt::join(lists, ", ")) << '\n';
        }
        out_ << std::flush;
    }
    return Outcome::done;
}

}  // namespace quorvo::host
