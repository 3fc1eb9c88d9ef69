// The phone and the line: the phone's calls, the access numbers of the
// recording line, the recordings the calls left, and the login by SMS code
// to the phone's number.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include <fmt/ranges.h>

#include "Console.hpp"
#include "DriverVerbs.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/system/Telephony.hpp"

namespace quorvo::host {
namespace {

namespace sys = platform::system;

// Network replies: each round of ready work waits for them.
bool answeredWithin(Console& c, const std::function<bool()>& done) {
    // The condition is tested before each round, so work already finished costs no round, and once
    // more after the loop, so a reply that arrives in the 50th round still counts. False means
    // that no answer came within those rounds.
    for (int round = 0; round < 50 && !done(); ++round) c.ui.runUntilIdle();
    return done();
}

// The phone login without its screens: the app's phone authentication
// manager sends and checks the code, the app API keeps the session.
Outcome login(Console& c, Arguments& args) {
    using managers::PhoneAuthManager;
    // "code" and "verify" each send one request and wait for its answer in finish; "status" only
    // looks at the session.
    auto step = args.word();
    if (!step) return Outcome::invalid;
    struct Answer {
        bool done = false;
        bool success = false;
        std::string text;
    };
    // Shared with the callback because a reply may arrive after the wait has given up and login
    // has returned; a reference to a local would dangle then. It is new for each command, so an
    // earlier reply cannot pass for this one.
    auto answer = std::make_shared<Answer>();
    auto record = [answer](bool success, PhoneAuthManager::ErrorPointer error) {
        answer->done = true;
        answer->success = success;
        // The text is copied out at once, so the error need not outlive the callback; a null error
        // leaves it empty.
        answer->text = error ? error->localizedDescription() : std::string();
    };
    // Waits for the recorded answer and turns it into an outcome: no answer and a refusal both
    // fail, each with its own message. Capturing by reference is fine here, as it is called only
    // while login runs.
    auto finish = [&](std::string_view what) {
        if (!answeredWithin(c, [&] { return answer->done; })) {
            args.error = fmt::format("login: no answer to the {}", what);
            return Outcome::failed;
        }
        if (!answer->success) {
            // One line: the app's message may span several (a code, then the error's text).
            std::string reason;
            // Joins the lines that are not blank with "; ": "7\n\nbad code\n" gives "7; bad code".
            // When no newline is left, end is the text's size and at moves past it, which ends the
            // loop; empty text takes one pass and adds nothing.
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
        // Takes the rest of the line and not one word, so a number typed with spaces stays whole.
        auto typed = args.text();
        if (!typed || typed->empty()) return Outcome::invalid;
        // Composed as the phone-number page composes what is typed there.
        const auto number = login::EnterPhoneNumberViewModel::composedForInitialCountry(*typed);
        if (!number) {
            args.error = fmt::format("login: no code for {}: {}", *typed, number.error());
            return Outcome::failed;
        }
        manager->sendCode(*number, record);
        if (auto outcome = finish("code request"); outcome != Outcome::done) return outcome;
        c.out << "login: code sent to " << *number << std::endl;
    } else if (*step == "verify") {
        auto code = args.word();
        if (!code || !args.atEnd()) return Outcome::invalid;
        if (*code == "sandbox") {
            // The number is the one the manager holds, not an argument, so a code has to be
            // requested before this can find one. The lookup wants a leading "+", which is added
            // here.
            const auto phone = "+" + manager->normalizedPhoneNumber.value_or("");
            // sentCode may be unset; that is treated like a sandbox that sent no code.
            auto sent = c.host.sentCode ? c.host.sentCode(phone) : std::nullopt;
            if (!sent) {
                args.error = fmt::format("login: the built-in sandbox has no code for {}", phone);
                return Outcome::failed;
            }
            // From here the code takes the same path as one typed by hand.
            code = *sent;
            c.out << "login: the sandbox sent " << *code << " to " << phone << std::endl;
        }
        // The accepted documents' hashes come from the onboarding; the console
        // signs in without them.
        manager->verifyCode(*code, "", "", record);
        if (auto outcome = finish("code"); outcome != Outcome::done) return outcome;
        c.out << "login: signed in" << std::endl;
    } else if (*step == "status") {
        if (!args.atEnd()) return Outcome::invalid;
        // Sends nothing. Being signed out is a failed outcome and not just a printed line, so a
        // script can tell the two states apart.
        const bool signedIn = sdk::QuorvoSDK::shared()->currentSession() != nullptr;
        if (!signedIn) {
            args.error = "login: signed out";
            return Outcome::failed;
        }
        c.out << "login: session held" << std::endl;
    } else {
        return Outcome::invalid;
    }
    return Outcome::done;
}

// Whichever step is given, the list and the number to dial are printed afterwards, so they show
// its effect. Without a step nothing is changed.
Outcome accessNumbers(Console& c, Arguments& args) {
    auto manager = managers::AccessNumbersManager::shared();
    const auto step = args.word();
    // step may hold no word; an empty optional compares unequal to each name, so it needs no test
    // of its own first.
    if (step == "refresh") {
        if (!args.atEnd()) return Outcome::invalid;
        manager->refresh();
        // The end of the refresh is seen by polling the manager's flag; an unanswered one fails
        // without printing the old list.
        if (!answeredWithin(c, [&] { return !manager->isRefreshing; })) {
            args.error = "accessNumbers: no answer to the refresh";
            return Outcome::failed;
        }
        // Lets work that follows the reply finish before the list is read.
        verbs::runUntilIdle(c.ui);
    } else if (step == "pick") {
        const auto index = args.word();
        const auto n = index ? parseIndex(*index) : std::nullopt;
        if (!n || !args.atEnd()) return Outcome::invalid;
        // Indices start at 0: with 3 numbers held, 0 to 2 are accepted and 3 is refused. This must
        // precede the unchecked element access below.
        if (static_cast<std::size_t>(*n) >= manager->accessNumbers().size()) {
            args.error =
                fmt::format("accessNumbers: there is no number {} ({} held)", *n, manager->accessNumbers().size());
            return Outcome::failed;
        }
        manager->selectAccessNumber(manager->accessNumbers()[static_cast<std::size_t>(*n)], std::nullopt);
        verbs::runUntilIdle(c.ui);
    } else if (step) {
        return Outcome::invalid;
    }
    for (const auto& n : manager->accessNumbers()) {
        // Compares the numbers themselves and not their pointers, so the mark does not depend on
        // both being the same object.
        const bool chosen = manager->selected && *manager->selected == *n;
        c.out << fmt::format("{} {} {} {}\n", chosen ? "*" : " ", n->phoneNumber.value_or("-"),
                             n->countryCode.value_or("-"), n->location.value_or(""));
    }
    if (manager->accessNumbers().empty()) c.out << "(no access numbers)\n";
    c.out << "dial: " << manager->dialNumber().value_or("(nothing chosen)") << std::endl;
    return Outcome::done;
}

// Prints the phone's calls, after ending the connected one when asked to. A failed "end" returns
// before the list is printed.
Outcome phone(Console& c, Arguments& args) {
    const auto step = args.word();
    if (step == "end") {
        std::optional<std::filesystem::path> speech;
        // The rest of the line is the path, so it may contain spaces; without it the call ends
        // with no speech.
        if (auto file = args.text()) speech = *file;
        // Checked before endCall, so a mistyped path leaves the call as it was.
        if (speech && !std::filesystem::is_regular_file(*speech)) {
            args.error = fmt::format("phone: no audio file {}", speech->string());
            return Outcome::failed;
        }
        auto ended = sys::Telephony::endCall(speech);
        if (!ended) {
            args.error = "phone: " + ended.error();
            return Outcome::failed;
        }
        // Second kind of failure: endCall returned a call, but that call carries a failure of its
        // own. The case above is endCall giving an error and no call at all.
        if (!ended->failure.empty()) {
            args.error = fmt::format("phone: the network did not take the call's end: {}", ended->failure);
            return Outcome::failed;
        }
        c.out << fmt::format("phone: call to {} ended after {:.1f} s\n", ended->number, ended->seconds);
        // The app reacts to the end of the call before the calls are listed.
        verbs::runUntilIdle(c.ui);
    } else if (step) {
        return Outcome::invalid;
    }
    const auto calls = sys::Telephony::calls();
    if (calls.empty()) c.out << "phone: no calls\n";
    for (const auto& call : calls) {
        c.out << fmt::format("phone: {} {}{}\n", sys::phoneCallStateName(call.state), call.dialled,
                             call.failure.empty() ? "" : " (" + call.failure + ")");
    }
    c.out << std::flush;
    return Outcome::done;
}

// Prints the calls held, each with its recordings, and then the lists. With "refresh" the store is
// asked to reload first, and a failed reload returns without printing.
Outcome recordings(Console& c, Arguments& args) {
    auto manager = recordings::RecordingsManager::shared();
    const auto step = args.word();
    if (step == "refresh") {
        if (!args.atEnd()) return Outcome::invalid;
        // The store keeps the error of its last failed refresh: only a
        // failure of this one fails the command.
        auto center = platform::NotificationCenter::defaultCenter();
        bool failed = false;
        // Registered before the refresh starts, so a failure posted straight away is not missed.
        const auto failure = center->addObserver(std::string(recordings::notification::refreshFailed), nullptr,
                                                 [&failed](const platform::Notification&) { failed = true; });
        manager->refresh(true);
        const bool answered = answeredWithin(c, [&] { return !manager->isRefreshing; });
        // Still under observation, so a failure posted during this work is counted too.
        if (answered) verbs::runUntilIdle(c.ui);
        // The observer writes to a local variable, so it has to go before any of the returns
        // below.
        center->removeObserver(failure);
        if (!answered) {
            args.error = "recordings: no answer to the refresh";
            return Outcome::failed;
        }
        // The flag tells that this refresh failed, the kept error tells why; the error is tested
        // because the next line reads it.
        if (failed && manager->errorRefresh) {
            args.error = "recordings: the refresh failed: " + manager->errorRefresh->localizedDescription();
            return Outcome::failed;
        }
    } else if (step) {
        return Outcome::invalid;
    }
    // Taken once, so the call lines and the counts per list below describe the same calls.
    const auto calls = manager->calls();
    c.out << fmt::format("recordings: {} calls\n", calls.size());
    for (const auto& call : calls) {
        double seconds = 0;
        std::size_t count = 0;
        // A call without recordings prints as "0 recording(s) 0.0 s". Two of 12.5 and 7.5 seconds
        // print as "2 recording(s) 20.0 s".
        if (call.recordings) {
            count = call.recordings->size();
            for (const auto& r : *call.recordings) seconds += r.duration;
        }
        c.out << fmt::format("  {} {} recording(s) {:.1f} s\n", call.id, count, seconds);
    }
    // The user's lists as last read, with how many of these calls each holds.
    if (!manager->categories.empty()) {
        std::vector<std::string> lists;
        for (const auto& list : manager->categories) {
            // Counts the calls that carry this list's id. A call in two lists counts in both, so
            // the numbers need not add up to the total, and a list that holds none of the calls
            // still shows 0.
            const auto held = std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
                return std::any_of(call.categories.begin(), call.categories.end(),
                                   [&](const auto& entry) { return entry.id == list.id; });
            });
            lists.push_back(fmt::format("{} {}", oneLine(list.name), held));
        }
        c.out << "lists: " << fmt::format("{}", fmt::join(lists, ", ")) << '\n';
    }
    c.out << std::flush;
    return Outcome::done;
}

// The step words in these argument texts are matched literally in the handlers, so both have to
// change together.
constexpr Verb kPhoneVerbs[] = {
    {"phone", "[end [FILE]]", "print the phone's calls, or end the connected one (speaking the audio FILE into it)",
     phone},
    {"accessNumbers", "[refresh | pick N]",
     "print the access numbers the app holds (* the chosen one), refresh them, or choose the N-th (from 0)",
     accessNumbers},
    {"recordings", "[refresh]",
     "print the calls the recordings store holds and how many each known list holds (refresh: from the backend first)",
     recordings},
    {"login", "code NUMBER | verify CODE|sandbox | status",
     "send a login code to NUMBER, enter one (sandbox: the code the built-in sandbox sent), or show the session",
     login},
};

}  // namespace

// The array has static storage, so the caller may keep the span.
std::span<const Verb> phoneVerbs() { return kPhoneVerbs; }

}  // namespace quorvo::host
