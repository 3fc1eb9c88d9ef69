// Notifications: remote notifications reaching the app and opened from the
// notification centre, their authorisation and the app's registration for
// them.
#include "Console.hpp"
#include "DriverVerbs.hpp"
#include "PushDelivery.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/services/UserNotifications.hpp"

namespace quorvo::host {
namespace {

namespace svc = platform::services;

// Read in both directions: statusName finds the name of a value, notificationAuth the value of a
// name. The names are repeated in that command's error and help texts, which need the same change
// when a status is added.
constexpr std::pair<std::string_view, svc::AuthorizationStatus> kAuthorizationStatuses[] = {
    {"notDetermined", svc::AuthorizationStatus::notDetermined},
    {"denied", svc::AuthorizationStatus::denied},
    {"authorized", svc::AuthorizationStatus::authorized},
    {"provisional", svc::AuthorizationStatus::provisional},
    {"ephemeral", svc::AuthorizationStatus::ephemeral},
};

// A status missing from the table prints as "unknown" instead of failing.
std::string_view statusName(svc::AuthorizationStatus status) {
    for (const auto& [name, value] : kAuthorizationStatuses) {
        if (value == status) return name;
    }
    return "unknown";
}

// Errors the host scripts carry its own domain.
platform::Error scriptedError(std::string message) {
    // The message goes in as the localized description, the text that localizedDescription() reads
    // back. Domain and code are the same for all scripted errors, so only the message tells them
    // apart.
    return platform::Error("quorvo.host", 1,
                           {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message))}});
}

// Builds a JSON object from either form of the payload, tests it against the push limits, delivers
// it, lets the app react and prints what became of it. Malformed input is Outcome::invalid; a
// well-formed payload that the limits refuse is Outcome::failed.
Outcome push(Console& c, Arguments& args) {
    auto text = args.text();
    if (!text) return Outcome::invalid;
    // Tested ahead of both forms, since the KEY=VALUE form puts the bytes into JSON strings
    // without a JSON parser looking at them.
    if (!platform::isValidUTF8(*text)) {
        args.error = "the payload is not UTF-8";
        return Outcome::invalid;
    }
    platform::JSONNode payload = platform::JSONNode::object();
    // The first character picks the form. '[' goes to the JSON parser as well, so an array is told
    // that it must be an object, not that it is no KEY=VALUE.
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
        // A second Arguments over the payload splits it by the same word rules as a command line.
        // Values stay texts: "a=1 b=x=y" becomes {"a":"1","b":"x=y"}, with "1" as a string and
        // only the first '=' of each word splitting.
        Arguments fields{*text, {}};
        while (auto field = fields.word()) {
            const auto equals = field->find('=');
            if (equals == std::string::npos || equals == 0) {
                args.error = fmt::format("{} is not KEY=VALUE", *field);
                return Outcome::invalid;
            }
            payload.objectValue()->set(field->substr(0, equals), platform::JSONNode(field->substr(equals + 1)));
        }
        // word() gives nothing both at the end and on a malformed word, so the error has to be
        // looked at once the loop is over.
        if (!fields.error.empty()) {
            args.error = fields.error;
            return Outcome::invalid;
        }
    }
    // Over the push service's limits, the device drops it as it would.
    if (auto refused = svc::readPushPayload(platform::JSONWriter::write(payload)); !refused) {
        args.error = refused.error().localizedDescription();
        return Outcome::failed;
    }
    // Counted only after the checks, so a refused payload uses up no number. With pushesSent at 0
    // the first delivery is "push-1", the name pushTap takes as its ID.
    const auto identifier = fmt::format("push-{}", ++c.pushesSent);
    const auto delivery = svc::RemoteNotifications::deliver(identifier, std::move(payload));
    // The app handles the notification before the result line is printed, so whatever it prints
    // itself comes first.
    verbs::runUntilIdle(c.ui);
    c.out << identifier << ": " << deliveryText(delivery);
    // A dropped notification is a result to report, not a failure of the command: the reason is
    // appended when there is one, and the outcome is still done.
    if (delivery == svc::RemoteDelivery::dropped) {
        if (const auto error = svc::RemoteNotifications::lastDropped()) c.out << ": " << error->localizedDescription();
    }
    c.out << std::endl;
    return Outcome::done;
}

// Finds a delivered notification, turns the ACTION word into an action identifier and taps it. The
// ID is read first, so an action cannot stand alone: "pushTap dismiss" looks for a notification
// named "dismiss".
Outcome pushTap(Console& c, Arguments& args) {
    auto id = args.word();
    auto action = id ? args.word() : std::nullopt;
    if (!args.atEnd()) return Outcome::invalid;
    auto& center = svc::UserNotificationCenter::current();
    // This local list must outlive the tap, because target points into it.
    const auto delivered = center.deliveredNotifications();
    const svc::UserNotification* target = nullptr;
    for (const auto& n : delivered) {
        // The loop does not stop at a match, so the last one counts. Without an ID each entry
        // matches and the end of the list is taken.
        if (!id || n.identifier == *id) target = &n;
    }
    if (!target) {
        args.error = id ? fmt::format("pushTap: no delivered notification {}", *id)
                        : std::string("pushTap: no notification is delivered");
        return Outcome::failed;
    }
    // No action and "open" both keep the default identifier, "dismiss" has its own, and other
    // words are passed on as they are, as the identifier of a custom action.
    std::string actionIdentifier(svc::UNNotificationDefaultActionIdentifier);
    if (action && *action == "dismiss") {
        actionIdentifier = svc::UNNotificationDismissActionIdentifier;
    } else if (action && *action != "open") {
        actionIdentifier = *action;
    }
    // Opening a notification brings the app to the foreground first.
    if (platform::app::Application::shared()->applicationState() == platform::app::ApplicationState::background &&
        actionIdentifier == svc::UNNotificationDefaultActionIdentifier && c.host.app.enterForeground) {
        // Must come before the tap. A dismissal or a custom action leaves a background app where
        // it is, and enterForeground may be unset, hence the test.
        c.host.app.enterForeground();
    }
    center.tap(*target, actionIdentifier);
    // Work started by the tap is finished before the next command runs.
    verbs::runUntilIdle(c.ui);
    return Outcome::done;
}

// Only reads and prints. The counts of prompts and registrations let a script check that the app
// asked.
Outcome notifications(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    auto& center = svc::UserNotificationCenter::current();
    c.out << fmt::format("authorisation: {}; prompts shown: {}; registrations: {}; badge: {}\n",
                         statusName(center.authorizationStatus()), center.promptsShown(),
                         svc::PushRegistration::shared().registrations(),
                         platform::app::Application::shared()->applicationIconBadgeNumber());
    const auto delivered = center.deliveredNotifications();
    if (delivered.empty()) c.out << "(no delivered notifications)\n";
    for (const auto& n : delivered) {
        c.out << deliveredLine(n) << "\n";
    }
    c.out << std::flush;
    return Outcome::done;
}

// Sets the status directly, without a prompt. The name must match the table exactly, including
// case.
Outcome notificationAuth(Console&, Arguments& args) {
    std::string status;
    if (auto w = args.word(); w && args.atEnd()) status = *w;
    else return Outcome::invalid;
    for (const auto& [statusText, value] : kAuthorizationStatuses) {
        if (statusText == status) {
            svc::UserNotificationCenter::current().setAuthorizationStatus(value);
            return Outcome::done;
        }
    }
    args.error = fmt::format("no status {} (notDetermined, denied, authorized, provisional, ephemeral)", status);
    return Outcome::invalid;
}

// Scripts how a later authorisation request is answered; nothing is asked now. "error" counts as
// not granted and carries an error, whose message is the rest of the line or a default text.
Outcome notificationAnswer(Console&, Arguments& args) {
    auto answer = args.word();
    if (!answer) return Outcome::invalid;
    auto& center = svc::UserNotificationCenter::current();
    if (*answer == "error") {
        auto message = args.text();
        center.scriptAuthorizationAnswer(false, scriptedError(message.value_or("The authorisation request failed")));
    } else if ((*answer == "granted" || *answer == "denied") && args.atEnd()) {
        center.scriptAuthorizationAnswer(*answer == "granted");
    } else {
        args.error = fmt::format("no answer {} (granted, denied, or error [MESSAGE])", *answer);
        return Outcome::invalid;
    }
    return Outcome::done;
}

// Scripts the result of later registrations. "fail" cannot be mistaken for a token, since 'i' and
// 'l' are not hexadecimal digits; what follows it is the error message.
Outcome pushToken(Console&, Arguments& args) {
    auto token = args.word();
    if (!token) return Outcome::invalid;
    if (*token == "fail") {
        auto message = args.text();
        svc::PushRegistration::shared().scriptFailure(
            scriptedError(message.value_or("The registration for remote notifications failed")));
    } else if (auto bytes = platform::Data::fromHexString(*token); bytes && !bytes->isEmpty() && args.atEnd()) {
        // Reached only with at least one byte and nothing left on the line; an odd word falls
        // through to the message below.
        svc::PushRegistration::shared().scriptToken(std::move(*bytes));
    } else {
        args.error = fmt::format("{} is neither hexadecimal bytes nor fail", *token);
        return Outcome::invalid;
    }
    return Outcome::done;
}

// Each entry holds the name typed, its arguments, the help text and the handler. push and pushTap
// also set the last field, which the others leave at its default.
constexpr Verb kNotificationVerbs[] = {
    {"push", "PAYLOAD", "a remote notification reaches the app (a JSON object, or KEY=VALUE texts)", push, true},
    {"pushTap", "[ID] [ACTION]", "open a delivered notification (the latest; ACTION open, dismiss or an id)", pushTap,
     true},
    {"notifications", "", "print the authorisation, the registrations and the delivered notifications",
     notifications},
    {"notificationAuth", "STATUS", "set the authorisation: notDetermined, denied, authorized, provisional, ephemeral",
     notificationAuth},
    {"notificationAnswer", "ANSWER", "what the next prompts answer: granted, denied, or error [MESSAGE]",
     notificationAnswer},
    {"pushToken", "HEX|fail [MESSAGE]", "what the next registrations deliver: a device token, or a failure",
     pushToken},
};

}  // namespace

// The span views a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const Verb> notificationVerbs() { return kNotificationVerbs; }

}  // namespace quorvo::host
