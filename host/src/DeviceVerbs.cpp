// The device and its permissions: the system's permission alerts, the
// address book, audio (volume, interruptions, the microphone, what plays),
// the network, accessibility, the app's system entry points, the SDK
// stand-ins and the developer menu.
#include <charconv>
#include <filesystem>

#include "Console.hpp"
#include "Dependencies/DependencyValues.hpp"
#include "DriverVerbs.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "SecretMenuImplementation/ItemStorage.hpp"
#include "SecretMenuImplementation/KeyWindow.hpp"
#include "SecretMenuImplementation/Presentation.hpp"
#include "SecretMenuImplementation/SecretMenuLive.hpp"
#include "Tinglet/Tinglet.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/av/NowPlayingInfoCenter.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/system/PermissionPrompts.hpp"
#include "platform/system/SystemSettings.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::host {

// Both ways of setting the network, the `network` command and the `network` device setting, end
// here, so they accept the same three words. The match is exact and case-sensitive, so "WiFi" is
// refused. The path changes only when the word is known; `error` is written only on refusal.
bool setDeviceNetwork(std::string_view kind, std::string& error) {
    using platform::NetworkInterface;
    if (kind == "wifi") {
        platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {NetworkInterface::wifi});
    } else if (kind == "cellular") {
        platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {NetworkInterface::cellular});
    } else if (kind == "offline") {
        // No interface is listed with the unsatisfied path. The `network` command tests the status
        // before the interfaces, so it reads this state back as "offline".
        platform::net::setNetworkPath(platform::NetworkPathStatus::unsatisfied, {});
    } else {
        error = fmt::format("the network is wifi, cellular or offline, not {}", kind);
        return false;
    }
    return true;
}

// Sorts a setting by its key. Each branch reports a refusal the same way, false with the reason in
// `error`, so a caller need not know which part of the platform owned the key.
bool applyDeviceSetting(std::string_view key, std::string_view value, std::string& error) {
    // The text size belongs to the screen's settings, the network to the
    // reachability monitors the app starts.
    if (key == "content_size") {
        // The category names are not checked here: the screen's own answer decides, and false
        // becomes the message below.
        if (platform::ui::Screen::setPreferredContentSizeCategory(std::string(value))) return true;
        error = fmt::format("unknown text size {} (large, ..., accessibilityExtraExtraExtraLarge)", value);
        return false;
    }
    if (key == "network") return setDeviceNetwork(value, error);
    // Any key not taken above goes on with its value untouched, so an unknown key is for the
    // system settings to refuse.
    return platform::system::applySystemSetting(key, value, error);
}

bool recordingPlays() {
    const auto& player = quorvo::player::AudioPlayerManager::shared()->player;
    // The player is tested first because there may be none yet. One that is loaded but paused
    // counts as not playing.
    return player && player->isPlaying();
}

// A developer menu for a console whose app has set none up: the app's
// identifiers and monitoring clients when it registered them (the monitoring
// page then shows the app's user id, setup answer and user facts), else no
// identifiers and console monitoring; the main bundle; the level is the one
// last asked for.
struct ConsoleSecretMenu {
    // Shared rather than a plain value because the menu's level closure holds the same pointer.
    // Writing through it changes the level of a menu that is already built.
    std::shared_ptr<secretmenu::AccessLevel> level = std::make_shared<secretmenu::AccessLevel>();
    // Empty until the `secretMenu` command first has to build a menu, then kept, so later commands
    // reuse it.
    std::optional<secretmenu::SecretMenu> menu;
    /// A plain screen to show the menu over when nothing is on screen.
    std::shared_ptr<platform::ui::Window> window;
    /// The presentation manager the console's menu set up.
    std::shared_ptr<secretmenu::SecretMenuPresentationManager> manager;
};

namespace {

// --- Permissions and the address book ---------------------------------------

// The permissions whose system alerts the app's stand-ins show, by name,
// sorted; with those that take an answer ahead (platform::system).
std::vector<std::string> knownPermissions() {
    std::vector<std::string> names{"contacts", "microphone", "notifications", "speech", "tracking"};
    // Adds the names that can be answered ahead unless the list already holds them. "contacts" is
    // in both, for example, and must appear once in the error messages.
    for (auto& name : platform::system::permissionNames()) {
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

std::string_view contactsStatusName(platform::system::ContactsAuthorizationStatus status) {
    static constexpr const char* statuses[] = {"notDetermined", "restricted", "denied", "authorized", "limited"};
    // The table above is indexed by the enum's numeric value, so its order must follow the enum:
    // value 2 prints "denied".
    const auto index = static_cast<int>(status);
    // The 5 is the table's length and has to grow with it. A value outside the table prints
    // "unknown" instead of reading past the end.
    return index >= 0 && index < 5 ? statuses[index] : "unknown";
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    // The separator goes in front of a word once something has been written, so {"contacts",
    // "speech"} gives "contacts, speech" and an empty list gives an empty string.
    for (const auto& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

// The person answers a system permission alert; the answer must be one of
// the alert's buttons. With no alert of that permission on screen, a
// permission that takes its answer ahead (the contact store's) keeps it for
// its next prompt; the command says which of the two it did.
Outcome permission(Console& c, Arguments& args) {
    auto kind = args.word();
    // The answer is read only when a name came before it, so a missing name and a missing answer
    // both fail the one test below. A third word is refused there too.
    auto answerText = kind ? args.word() : std::nullopt;
    if (!answerText || !args.atEnd()) return Outcome::invalid;
    const auto answer = platform::permissionAnswerNamed(*answerText);
    if (!answer) {
        args.error = fmt::format("{} is not an answer (allow, deny or limited)", *answerText);
        return Outcome::invalid;
    }
    // The name is checked before any work is run, so a mistyped permission leaves the app where it
    // was.
    const auto known = knownPermissions();
    if (std::ranges::find(known, *kind) == known.end()) {
        args.error = fmt::format("permission: unknown permission {} (known: {})", *kind, joined(known));
        return Outcome::failed;
    }
    // An alert the app has just asked for may still be queued. Running the ready work first lets
    // it appear, so that it is answered as an alert on screen and not kept for a later prompt.
    verbs::runUntilIdle(c.ui);
    std::vector<std::string> waiting;
    std::optional<platform::PermissionPrompt> prompt;
    for (auto& p : platform::PermissionPrompts::waiting()) {
        // The first waiting prompt of that name is copied, which keeps its title and buttons at
        // hand for the messages after answer() has been called.
        if (p.name == *kind && !prompt) prompt = p;
        // Every waiting name is gathered, matching or not, because the failure further down lists
        // what is on screen instead.
        waiting.push_back(p.name);
    }
    if (prompt) {
        // A false result is taken to mean that the alert has no button for this answer. The
        // message then lists each button's title with the answer word it stands for.
        if (!platform::PermissionPrompts::answer(*kind, *answer)) {
            std::vector<std::string> offered;
            for (const auto& [title, given] : prompt->buttons) {
                offered.push_back(fmt::format("{} ({})", title, platform::permissionAnswerName(given)));
            }
            args.error = fmt::format("permission: the {} alert \"{}\" offers {}, not {}", *kind, prompt->title,
                                     joined(offered), *answerText);
            return Outcome::failed;
        }
        c.out << fmt::format("permission {}: answered the alert \"{}\" on screen: {}\n", *kind, prompt->title,
                             *answerText)
              << std::flush;
        // Lets the app react to the answer before the next command runs.
        verbs::runUntilIdle(c.ui);
        return Outcome::done;
    }
    // Reached only when no alert of this kind is waiting. From here the answer can only be stored,
    // which just some permissions support.
    const auto ahead = platform::system::permissionNames();
    if (std::ranges::find(ahead, *kind) == ahead.end()) {
        args.error = fmt::format(
            "permission: no {} alert is on screen (waiting: {}); the {} alert comes when the app asks for it (wait "
            "SystemPermissionAlert.{}, then answer); only {} can be answered ahead",
            *kind, waiting.empty() ? "none" : joined(waiting), *kind, *kind, joined(ahead));
        return Outcome::failed;
    }
    // A stored answer is used by the next prompt, and contacts prompts only while its status is
    // undetermined. Once that is settled the answer would wait for a prompt that does not come, so
    // the command fails instead.
    if (*kind == "contacts") {
        const auto status = platform::system::ContactStore::authorizationStatus();
        if (status != platform::system::ContactsAuthorizationStatus::notDetermined) {
            args.error = fmt::format("permission: contacts was answered already ({}): the system does not ask again",
                                     contactsStatusName(status));
            return Outcome::failed;
        }
    }
    if (auto set = platform::system::answerPermissionPrompt(*kind, *answer); !set) {
        args.error = "permission: " + set.error();
        return Outcome::failed;
    }
    c.out << fmt::format("permission {}: no {} alert is on screen: the next {} prompt will be answered {}\n", *kind,
                         *kind, *kind, *answerText)
          << std::flush;
    verbs::runUntilIdle(c.ui);
    return Outcome::done;
}

Outcome contacts(Console& c, Arguments& args) {
    namespace sys = platform::system;
    if (!args.atEnd()) return Outcome::invalid;
    // The status is printed first, and the contacts are asked for whatever it is.
    c.out << "contacts: " << contactsStatusName(sys::ContactStore::authorizationStatus()) << "\n";
    for (const auto& contact : sys::ContactStore::allContacts()) {
        std::string numbers;
        // Each number brings its own leading space, as in " home:555". One without a label prints
        // as " :555".
        for (const auto& n : contact.phoneNumbers) numbers += fmt::format(" {}:{}", n.label.value_or(""), n.stringValue);
        // The family name carries its own space, so a contact with only a given name leaves no gap
        // before the numbers.
        c.out << fmt::format("  {} {}{}{}\n", contact.identifier, contact.givenName,
                             contact.familyName.empty() ? "" : " " + contact.familyName, numbers);
    }
    c.out << std::flush;
    return Outcome::done;
}

// --- Audio ---------------------------------------------------------------------

Outcome volume(Console&, Arguments& args) {
    std::string given;
    if (!args.words(given)) return Outcome::invalid;
    double level = 0;
    // from_chars ignores the locale, so the decimal mark is a point on every machine. It stops at
    // the first character it cannot use, hence the test of `end` below: "0.5x" parses as 0.5 but
    // is refused.
    auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), level);
    // The range is written as a negated test so that "nan", which from_chars accepts, is refused
    // as well: both comparisons are false for it. 0 and 1 themselves are allowed.
    if (ec != std::errc{} || end != given.data() + given.size() || !(level >= 0 && level <= 1)) {
        args.error = fmt::format("{} is not a volume (0 to 1)", given);
        return Outcome::invalid;
    }
    platform::av::AudioSession::sharedInstance().setOutputVolume(static_cast<float>(level));
    return Outcome::done;
}

Outcome interruption(Console& c, Arguments& args) {
    auto step = args.word();
    auto option = args.word();
    // `resume` belongs to `end` alone: "end resume" passes, while "begin resume" and "end now" are
    // refused. A third word fails atEnd().
    if (!step || !args.atEnd() || (*step != "begin" && *step != "end") ||
        (option && (*step != "end" || *option != "resume"))) {
        return Outcome::invalid;
    }
    auto& session = platform::av::AudioSession::sharedInstance();
    // The check above lets no option through but `resume`, so its mere presence is the flag.
    const bool changed = *step == "begin" ? session.beginInterruption() : session.endInterruption(option.has_value());
    // The session reports whether its state changed, so a second `begin`, or an `end` with nothing
    // begun, fails here.
    if (!changed) {
        args.error = *step == "begin" ? "interruption: the audio is already interrupted"
                                      : "interruption: nothing interrupts the audio";
        return Outcome::failed;
    }
    // Whatever the app does on the interruption, such as pausing a player, gets its turn before
    // the result is printed.
    verbs::runUntilIdle(c.ui);
    c.out << (*step == "begin" ? "interruption: began\n"
                               : fmt::format("interruption: ended{}\n", option ? ", may resume" : ""))
          << std::flush;
    return Outcome::done;
}

Outcome microphone(Console& c, Arguments& args) {
    const auto first = args.word();
    if (!first) return Outcome::invalid;
    // The two keywords are tested before file names, so a sound file called "tone" or "silence"
    // has to be given with a path, such as ./tone. "silence" with more words after it falls
    // through to the refusal at the end.
    if (*first == "silence" && args.atEnd()) {
        platform::av::Microphone::useSilence();
    } else if (*first == "tone") {
        const auto hz = args.word();
        double frequency = 0;
        if (!hz || !args.atEnd()) return Outcome::invalid;
        auto [end, ec] = std::from_chars(hz->data(), hz->data() + hz->size(), frequency);
        // The whole word must be a number, so "440Hz" is refused and "440" accepted. 0 is out of
        // range, 20000 is in, and the negated test refuses "nan".
        if (ec != std::errc{} || end != hz->data() + hz->size() || !(frequency > 0 && frequency <= 20000)) {
            args.error = fmt::format("{} is not a frequency (above 0, up to 20000 Hz)", *hz);
            return Outcome::invalid;
        }
        platform::av::Microphone::useTone(frequency);
    } else if (args.atEnd()) {
        // useFile reports a file it cannot use by throwing. The exception is turned into a failed
        // command here, so it does not leave the verb and its text reaches the user.
        try {
            platform::av::Microphone::useFile(*first);
        } catch (const std::exception& e) {
            args.error = fmt::format("{}: not a sound file the microphone can play ({})", *first, e.what());
            return Outcome::failed;
        }
    } else {
        return Outcome::invalid;
    }
    // The source is read back from the microphone rather than echoed from the arguments, so the
    // line shows what is in force.
    c.out << "microphone: " << platform::av::Microphone::describe() << "\n" << std::flush;
    return Outcome::done;
}

Outcome memos(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    auto queue = quorvo::db::DatabaseManager::shared().dbQueue();
    // Without an open database there is no list to show. The reason goes to the output, and
    // `args.error` stays empty.
    if (!queue) {
        c.out << "memos: the local database is not open\n" << std::flush;
        return Outcome::failed;
    }
    // What the signed-in user has: the memos of other accounts on the device
    // are not theirs to see.
    const auto memos = sdk::QuorvoSDK::shared()->recordings->localCalls();
    // This counts every memo, while the loop skips those without a recording, so the number can be
    // higher than the lines that follow.
    c.out << fmt::format("memos: {}\n", memos.size());
    for (const auto& memo : memos) {
        if (!memo.recordings || memo.recordings->empty()) continue;
        // One line per memo, taken from its first recording. The emptiness test above is what
        // makes front() valid.
        const auto& row = memo.recordings->front();
        c.out << fmt::format("memo {} \"{}\" {:.1f} s {}\n", row.id, oneLine(row.label.value_or("")), row.duration,
                             row.filetype == sdk::FileType::m4a ? "m4a" : "other");
    }
    c.out << std::flush;
    return Outcome::done;
}

// What the phone's speaker plays and what its lock screen shows of it.
Outcome playing(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    const auto engine = quorvo::player::AudioPlayerManager::shared();
    const auto& player = engine->player;
    // A paused player prints as nothing, the same rule recordingPlays() follows.
    if (player && player->isPlaying()) {
        const std::string file = std::filesystem::path(player->url().path()).filename().string();
        // The player's rate has an effect only while `enableRate` is set. Without it the sound
        // runs at normal speed, whatever rate is stored.
        const double rate = player->enableRate ? player->rate() : 1.0;
        c.out << fmt::format("playing: {} at {:.1f} of {:.1f} s, {}x\n", oneLine(file), player->currentTime(),
                             player->duration(), rate);
    } else {
        c.out << "playing: nothing\n";
    }
    std::optional<std::string> title;
    // The lock screen is looked up whether or not something plays, since a title can stay there
    // while the player is paused.
    if (const auto info = platform::av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()) {
        if (const auto it = info->find(platform::av::MPMediaItemPropertyTitle); it != info->end()) {
            // The pointer form of any_cast gives null for a value of another type, so such a title
            // counts as none and nothing is thrown.
            if (const auto* text = std::any_cast<std::string>(&it->second)) title = *text;
        }
    }
    c.out << (title ? fmt::format("lock screen: \"{}\"\n", oneLine(*title)) : std::string("lock screen: nothing\n"))
          << std::flush;
    return Outcome::done;
}

// --- The network and accessibility -------------------------------------------------

// The device's network as a user meets it: the path the reachability
// monitors report (and the URL session fails every transfer on while it is
// unsatisfied, -1009) and how late replies come.
Outcome network(Console& c, Arguments& args) {
    // Without a word all branches below are passed over, and the command only prints. After a
    // change it prints too, from the same code.
    const auto kind = args.word();
    if (kind == "delay") {
        const auto given = args.word();
        const auto path = args.word();
        if (!given || !args.atEnd() || (path && !path->starts_with('/'))) {
            // The test is repeated so that only a bad path gets this message: "delay 2 api" does,
            // while a missing number of seconds is refused without one.
            if (path && !path->starts_with('/')) args.error = fmt::format("a path starts with /, not {}", *path);
            return Outcome::invalid;
        }
        const auto delay = parseSeconds(*given, args.error);
        if (!delay) return Outcome::invalid;
        // "/" is the prefix of every path, so leaving PATH out delays all replies.
        platform::net::setReplyDelay(*delay, path.value_or("/"));
    } else if (kind == "timeout") {
        const auto given = args.word();
        if (!given || !args.atEnd()) return Outcome::invalid;
        const auto limit = parseSeconds(*given, args.error);
        if (!limit) return Outcome::invalid;
        // The limit is handed over as plain seconds in a double, so a limit of 1500 ms arrives as
        // 1.5.
        platform::net::setLongestRequestTimeout(std::chrono::duration<double>(*limit).count());
    } else if (kind) {
        if (!args.atEnd()) return Outcome::invalid;
        // Any other first word is tried as a kind of network, so a misspelt subcommand gets the
        // message that names the three kinds.
        if (!setDeviceNetwork(*kind, args.error)) return Outcome::invalid;
    }
    // Read back from the platform after any change, so the report shows the network in force and
    // not the words typed.
    const auto path = platform::net::currentNetworkPath();
    std::string on = "offline";
    if (path.status == platform::NetworkPathStatus::satisfied) {
        // Wi-Fi is tested first and names the network when both interfaces are present. A
        // satisfied path with neither prints "online".
        on = path.usesInterfaceType(platform::NetworkInterface::wifi)       ? "wifi"
             : path.usesInterfaceType(platform::NetworkInterface::cellular) ? "cellular"
                                                                              : "online";
    }
    c.out << "network: " << on << ", replies ";
    const auto delay = platform::net::replyDelay();
    if (delay > Clock::duration::zero()) {
        const auto scope = platform::net::replyDelayPath();
        c.out << secondsText(delay) << " late";
        // The prefix is worth printing only when it narrows the delay; "/" means all replies.
        if (scope != "/") c.out << " under " << scope;
        c.out << "\n";
    } else {
        c.out << "at once\n";
    }
    // 0 stands for no common limit, and then the line is left out.
    if (const double limit = platform::net::longestRequestTimeout(); limit > 0) {
        // secondsWord takes the clock's own duration, so the double is converted back. Fractions
        // finer than a clock tick are cut off.
        c.out << fmt::format("network: a transfer gives up after {} s without data\n",
                             secondsWord(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit))));
    }
    c.out << std::flush;
    return Outcome::done;
}

Outcome voiceover(Console& c, Arguments& args) {
    std::string state;
    if (!args.words(state) || (state != "on" && state != "off")) {
        // The general hint is used only when reading the words left no message of its own.
        if (args.error.empty()) args.error = "voiceover takes on or off";
        return Outcome::invalid;
    }
    const bool running = state == "on";
    // Only this field of the profile is changed; the other device settings stay as they are.
    platform::updateDeviceProfile([running](platform::DeviceProfile& p) { p.voiceOverRunning = running; });
    c.out << "VoiceOver " << state << "\n" << std::flush;
    return Outcome::done;
}

// --- The app's system entry points ----------------------------------------------------

Outcome openURL(Console& c, Arguments& args) {
    const auto url = args.text();
    if (!url || url->empty()) return Outcome::invalid;
    // An empty callback means that no app is installed in the host. Calling it would throw
    // std::bad_function_call, so it is tested first.
    if (!c.host.app.openURL) {
        args.error = "no app is running";
        return Outcome::failed;
    }
    c.out << fmt::format("open {}: {}\n", *url, c.host.app.openURL(*url) ? "handled" : "not handled");
    verbs::runUntilIdle(c.ui);
    return Outcome::done;
}

// `background` and `foreground`.
Outcome moveApp(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // One function serves both verbs and tells them apart by the verb's own name. Anything but
    // "background" moves the app to the front, so renaming that table entry means changing this
    // test.
    const auto& move = args.verb == "background" ? c.host.app.enterBackground : c.host.app.enterForeground;
    if (!move) {
        args.error = "no app is running";
        return Outcome::failed;
    }
    move();
    verbs::runUntilIdle(c.ui);
    return Outcome::done;
}

Outcome sdkCalls(Console& c, Arguments& args) {
    auto sdk = args.word();
    if (!args.atEnd()) return Outcome::invalid;
    const auto calls = platform::services::SDKCallLog::calls(sdk.value_or(""));
    // Also printed when the SDK named made no calls, so a misspelt name looks the same as a silent
    // SDK.
    if (calls.empty()) c.out << "(no SDK calls)\n";
    for (const auto& call : calls) c.out << call.text() << "\n";
    c.out << std::flush;
    return Outcome::done;
}

// --- The developer menu -------------------------------------------------------------------

secretmenu::SecretMenu makeConsoleMenu(std::shared_ptr<secretmenu::AccessLevel> level) {
    auto& values = dependencies::DependencyValues::current();
    porterly::PorterlyWitness identifiers;
    // Each dependency is asked for with contains() first, so that the app's own value is used when
    // it registered one and the substitute otherwise.
    if (values.contains<porterly::PorterlyWitness>()) {
        identifiers = values.get<porterly::PorterlyWitness>();
    } else {
        // The substitute still needs a callable here, because the menu may ask for the
        // identifiers; it answers with an empty map.
        identifiers._allIDs = [] { return std::map<std::string, porterly::Id>{}; };
    }
    const tinglet::Tinglet monitoring = values.contains<tinglet::Tinglet>() ? tinglet::tinglet(values)
                                                                             : tinglet::Tinglet::console("secret menu");
    auto bundle = std::make_shared<xbundle::XBundle>(platform::Bundle::main());
    // The closure copies the shared pointer, not the level. That keeps the value alive as long as
    // the menu and reads it anew on each call, so secretMenu() can change the level without
    // building the menu again.
    return secretmenu::live([level] { return *level; }, secretmenu::SecretMenu::ActivationStrategy::default_,
                            platform::app::Application::shared(), bundle->displayName().value_or("Quorvo"),
                            identifiers, bundle, monitoring);
}

// The app's own menu, opened as a person opens it: three fingers held 2 s
// on the key window. The level is the app's to decide (staff devices: a
// TestFlight build, `--device receipt=sandbox`); the command checks the one
// asked for on the menu it opened. A menu already open stays as it is.
Outcome openAppMenu(Console& c, Arguments& args, const secretmenu::SecretMenuPresentationManager& manager,
                    std::optional<secretmenu::AccessLevel> level) {
    // Held by reference, so the second look at `isMenuPresented` after the press sees the new
    // state.
    const auto& observer = *manager.activationObserver;
    // This returns before the level check, so a level asked for is not compared with a menu that
    // was already open.
    if (observer.isMenuPresented) return Outcome::done;
    const auto* window = secretmenu::keyWindow(*platform::app::Application::shared());
    if (!window) {
        args.error = fmt::format("secretMenu: no window is key. Screen:\n{}", c.screenText());
        return Outcome::failed;
    }
    // Finger count and hold time come from the first gesture in the app's own table, so the
    // command follows when that table changes.
    const auto [touches, seconds] = secretmenu::SecretMenuActivationObserver::activationGestures[0];
    const auto frame = window->frame();
    // The press lands on the middle of the window: a 400 by 800 window at the origin is pressed at
    // (200, 400).
    verbs::longPressAt(c.ui, {frame.midX(), frame.midY()},
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                       touches);
    // The press starts a transition, so this waits for animations as well and not just for ready
    // work.
    c.ui.settle();
    if (!observer.isMenuPresented) {
        args.error = fmt::format(
            "secretMenu: the app's three-finger press opened nothing (a screen in front takes the touches, or "
            "the app installed no activation). Screen:\n{}",
            c.screenText());
        return Outcome::failed;
    }
    if (level) {
        // The level is judged by what is on screen: a visible row with the pin title is taken as
        // the staff level.
        const bool staff = !c.ui.findAll(platform::ui::test::byText(secretmenu::pinRowTitle)).empty();
        // An error only when the two disagree: with the row visible and `regular` asked for, true
        // differs from false and the command fails. `wrenlet` with the row visible passes.
        if (staff != (*level == secretmenu::AccessLevel::wrenlet)) {
            args.error = staff ? "secretMenu: the app's menu is at the staff level, not regular"
                               : "secretMenu: the app's menu is at the regular level: the app counts this device as "
                                 "staff in a TestFlight build (--device receipt=sandbox)";
            return Outcome::failed;
        }
    }
    return Outcome::done;
}

Outcome secretMenu(Console& c, Arguments& args) {
    // Stays empty when no level is typed. The app's menu is then opened without a level check, and
    // the console's own falls back to `wrenlet`.
    std::optional<secretmenu::AccessLevel> asked;
    if (auto w = args.word()) {
        if (*w == "regular") {
            asked = secretmenu::AccessLevel::regular;
        } else if (*w == "wrenlet") {
            asked = secretmenu::AccessLevel::wrenlet;
        } else {
            args.error = fmt::format("no level {} (regular or wrenlet)", *w);
            return Outcome::invalid;
        }
    }
    if (!args.atEnd()) return Outcome::invalid;
    verbs::runUntilIdle(c.ui);
    auto manager = secretmenu::SecretMenuPresentationManager::shared();
    // The console's menu registers a presentation manager too. Comparing with the one recorded
    // when it was built tells the two apart; otherwise a second `secretMenu` would take the
    // console's menu for the app's and try the gesture on it.
    const bool consoleMade = c.secretMenu && c.secretMenu->menu && manager == c.secretMenu->manager;
    if (manager && !consoleMade) return openAppMenu(c, args, *manager, asked);

    // The app has set no menu up: one made for the console stands in.
    const auto level = asked.value_or(secretmenu::AccessLevel::wrenlet);
    auto& values = dependencies::DependencyValues::current();
    // Kept on the console so that the menu, its level and the window outlive this command and are
    // found again by the next.
    if (!c.secretMenu) c.secretMenu = std::make_shared<ConsoleSecretMenu>();
    // The menu is presented over the key window, so a blank one is made when there is none.
    // `c.secretMenu` owns it and keeps it on screen after this function returns.
    if (!secretmenu::keyWindow(*platform::app::Application::shared())) {
        c.secretMenu->window = std::make_shared<platform::ui::Window>();
        c.secretMenu->window->setRootViewController(std::make_shared<platform::ui::ViewController>());
        c.secretMenu->window->makeKeyAndVisible();
    }
    secretmenu::SecretMenu menu;
    // A menu registered as a dependency is presented as it is. The level written below reaches
    // only the menu the console built.
    if (values.contains<secretmenu::SecretMenu>()) {
        menu = values.get<secretmenu::SecretMenu>();
    } else {
        if (!c.secretMenu->menu) {
            // The order matters: build the menu, run the main turn that sets up its presentation,
            // then record the manager. Read before that turn, shared() would not yet give the
            // manager that the comparison above relies on.
            c.secretMenu->menu = makeConsoleMenu(c.secretMenu->level);
            c.ui.runUntilIdle();  // the menu's presentation is set up on the next main turn
            c.secretMenu->manager = secretmenu::SecretMenuPresentationManager::shared();
        }
        *c.secretMenu->level = level;
        // A copy is enough, since its level closure still points to the shared level written just
        // before.
        menu = *c.secretMenu->menu;
    }
    menu.present();
    c.ui.settle();
    // Fetched again because the pointer read at the top may date from before the menu was set up.
    manager = secretmenu::SecretMenuPresentationManager::shared();
    // Success is judged by the observer's flag once everything has settled, as openAppMenu() does.
    if (!manager || !manager->activationObserver->isMenuPresented) {
        args.error =
            fmt::format("secretMenu: the menu could not be shown (no key window). Screen:\n{}", c.screenText());
        return Outcome::failed;
    }
    return Outcome::done;
}

// Each entry ties a verb's name, arguments and help text to its handler. `background` and
// `foreground` share moveApp, which depends on the exact spelling of the first.
constexpr Verb kDeviceVerbs[] = {
    {"permission", "NAME allow|deny|limited",
     "answer the system's waiting permission alert NAME (notifications, contacts, tracking, microphone, speech), "
     "or the next prompt of a kind that takes its answer ahead (contacts)",
     permission, true},
    {"contacts", "", "print the address book and its authorisation", contacts},
    {"volume", "LEVEL", "set the device's output volume, 0 to 1, as the volume buttons do", volume},
    {"interruption", "begin | end [resume]",
     "another party takes the phone's audio (a call comes in: what plays or records pauses) or gives it back "
     "(resume: it says the app may play on)",
     interruption, true},
    {"microphone", "FILE | tone HZ | silence", "what the microphone hears from now on: a sound file, a tone or silence",
     microphone},
    {"playing", "", "print what the phone plays (the file, its position, length and speed) and the lock screen's title",
     playing},
    {"memos", "", "print the signed-in user's voice memos on the device: id, label and duration", memos},
    {"network", "[wifi | cellular | offline | delay SECONDS [PATH] | timeout SECONDS]",
     "print the device's network, or put the phone on Wi-Fi, on cellular data or offline (every transfer then fails "
     "as without a connection), or make the replies to requests whose path starts with PATH (all of them without "
     "it) reach the app SECONDS of app time late (0: at once), or make every transfer give up after SECONDS of real "
     "time without data, as timed out, when its own time-out is longer (0: each keeps its own)",
     network},
    {"voiceover", "on|off", "switch VoiceOver on or off in the device's accessibility settings", voiceover},
    {"open", "URL", "the system opens URL in the app (quorvo://record, ...); prints whether the app handled it",
     openURL, true},
    {"background", "", "the app moves to the background", moveApp, true},
    {"foreground", "", "the app comes back to the foreground and becomes active", moveApp, true},
    {"sdk", "[NAME]", "print the calls the app made to the third-party SDKs (or to the one named)", sdkCalls},
    {"secretMenu", "[LEVEL]",
     "open the app's developer menu by its gesture (three fingers held 2 s on the window); LEVEL regular or wrenlet "
     "checks the level the app shows it at. Without an app menu, one made for the console opens (at LEVEL, default "
     "wrenlet)",
     secretMenu, true},
};

}  // namespace

// The span points at the static table above, so it stays valid for the whole run, and callers need
// not copy the entries.
std::span<const Verb> deviceVerbs() { return kDeviceVerbs; }

}  // namespace quorvo::host
