/*
 * Carries a notification to the app's service extension and back, as JSON both ways. The factory
 * that installNotificationServiceExtension registers builds an InProcessExtension; its didReceive
 * sends the text of extensionRequest to the service, and the service's answer goes through
 * extensionResult to the content handler. When the request or the answer cannot be read, the
 * handler is not called. The remaining functions turn a delivery and a notification into console
 * text and share no state with that path.
 */
#include "PushDelivery.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "NotificationService.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace quorvo::host {
namespace {

namespace svc = platform::services;

// The content as the extension reads it (UNNotificationContent's fields):
// every field the notification shows, and the payload.
platform::JSONNode contentJSON(const svc::UserNotification& n) {
    platform::JSONObject content;
    content.set("title", platform::JSONNode(n.title));
    content.set("subtitle", platform::JSONNode(n.subtitle));
    content.set("body", platform::JSONNode(n.body));
    // Badge and sound are left out when unset, not written as null. changedContent reads a missing
    // key as none, so content handed back untouched gives the same result.
    if (n.badge) content.set("badge", platform::JSONNode(*n.badge));
    if (n.sound) {
        content.set("sound", platform::JSONNode::object({{"name", platform::JSONNode(n.sound->name)},
                                                         {"critical", platform::JSONNode(n.sound->critical)},
                                                         {"volume", platform::JSONNode(n.sound->volume)}}));
    }
    content.set("threadIdentifier", platform::JSONNode(n.threadIdentifier));
    content.set("categoryIdentifier", platform::JSONNode(n.categoryIdentifier));
    content.set("userInfo", n.userInfo);
    return platform::JSONNode(std::move(content));
}

std::string textIn(const platform::JSONNode& content, std::string_view key) {
    // A missing key and a value that is not a string both read as an empty string, so a text the
    // extension drops ends up empty and does not fall back to the arrived one.
    const auto* value = content.find(key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// What the extension handed back, over the notification it was given: the
// fields it may change (a field of the wrong kind is taken as removed; a
// badge below 0 as none).
svc::UserNotification changedContent(svc::UserNotification shown, const platform::JSONNode& content) {
    // shown starts as the arrived notification. Whatever is not assigned below, such as the
    // identifier and userInfo, keeps its arrived value even when the extension hands back
    // something else.
    shown.title = textIn(content, "title");
    shown.subtitle = textIn(content, "subtitle");
    shown.body = textIn(content, "body");
    shown.threadIdentifier = textIn(content, "threadIdentifier");
    shown.categoryIdentifier = textIn(content, "categoryIdentifier");
    const auto* badge = content.find("badge");
    // A JSON true or false is ruled out before the integer is read, so it cannot count as a badge
    // of 1 or 0.
    const auto number = badge && !badge->isBool() ? badge->integerValue() : std::nullopt;
    // A badge of 0 is kept as a real value; -1 becomes no badge.
    shown.badge = number && *number >= 0 ? std::optional<long>(*number) : std::nullopt;
    // The arrived sound is dropped first, so a sound survives only when the returned content has a
    // sound object with a non-empty name. Without that name, critical and volume are ignored too.
    shown.sound.reset();
    if (const auto* sound = content.find("sound"); sound && sound->isObject()) {
        const auto* name = sound->find("name");
        if (name && name->stringValue() && !name->stringValue()->empty()) {
            svc::NotificationSound made{*name->stringValue()};
            // The test is whether a boolean is there, not whether it is true, so an explicit false
            // is copied as well.
            if (const auto* critical = sound->find("critical"); critical && critical->boolValue())
                made.critical = *critical->boolValue();
            // A volume of 1.5 becomes 1.0 and -0.2 becomes 0.0; without a number the default of
            // NotificationSound stays.
            if (const auto* volume = sound->find("volume"); volume && volume->doubleValue())
                made.volume = std::clamp(*volume->doubleValue(), 0.0, 1.0);
            shown.sound = std::move(made);
        }
    }
    return shown;
}

// The extension sees the request as its own JSON and hands back its
// content the same way.
class InProcessExtension : public svc::NotificationServiceExtension {
public:
    InProcessExtension(std::filesystem::path resources, std::string language)
        : service_(qpns::Bundle(std::move(resources), std::move(language))) {}

    void didReceive(const svc::UserNotification& request,
                    std::function<void(const svc::UserNotification&)> contentHandler) override {
        try {
            // The callback holds its own copies of request and contentHandler, because the
            // references passed to didReceive need not outlive this call.
            service_.didReceiveNotificationRequest(
                qpns::NotificationRequest::fromJSON(extensionRequest(request)),
                [request, contentHandler](const qpns::NotificationContent& changed) {
                    // Nothing readable handed back: shown as it arrived at the expiry.
                    if (auto shown = extensionResult(request, changed.toJSON())) contentHandler(*shown);
                });
        } catch (const qpns::PayloadError&) {
            // A request the extension cannot read stays open: the content
            // shows as it arrived once the time expires.
        }
    }
    // The expiry goes to the same service_ that took the request, so it has to be called on the
    // object whose didReceive ran.
    void serviceExtensionTimeWillExpire() override { service_.serviceExtensionTimeWillExpire(); }

private:
    qpns::NotificationService service_;
};

}  // namespace

std::string extensionRequest(const svc::UserNotification& notification) {
    return platform::JSONWriter::write(platform::JSONNode::object(
        {{"identifier", platform::JSONNode(notification.identifier)}, {"content", contentJSON(notification)}}));
}

std::optional<svc::UserNotification> extensionResult(svc::UserNotification arrived, std::string_view content) {
    // Text that does not parse and JSON of another kind, such as a list, both end as nullopt, so a
    // caller has one failure to test for.
    try {
        const auto changed = platform::JSONSerialization::jsonObject(content);
        if (!changed.isObject()) return std::nullopt;
        return changedContent(std::move(arrived), changed);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

std::filesystem::path shippedExtensionResources() {
    std::error_code error;
    // On Linux this link names the running program, so the resources are found beside it whatever
    // the working directory is. The error_code form does not throw; a link that cannot be read
    // gives an empty path.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path() / "Quorvo.app" / "PlugIns" / "QuorvoProNotificationService.appex";
}

void installNotificationServiceExtension(const std::filesystem::path& resources) {
    // The factory is kept after this call returns, so it holds its own copy of the path. The
    // language is read each time the factory runs, so a changed device profile applies to the next
    // extension.
    svc::RemoteNotifications::setServiceExtension([resources] {
        const auto languages = platform::readDeviceProfile([](const auto& p) { return p.preferredLanguages; });
        std::string language = languages.empty() ? "en" : languages.front();
        // Keeps the part before the region or script: "pt-BR" gives "pt". Without a separator the
        // search gives npos and the whole string stays.
        language = language.substr(0, language.find_first_of("-_"));
        // The cut can leave nothing, as with an empty entry or one that begins with a separator;
        // "en" stands in then too.
        return std::make_shared<InProcessExtension>(resources, language.empty() ? "en" : language);
    });
}

std::string_view deliveryText(svc::RemoteDelivery delivery) {
    // There is no default case, so a compiler with switch warnings on can point out an enumerator
    // that has no text. The views refer to string literals and stay valid.
    switch (delivery) {
        case svc::RemoteDelivery::presented: return "presented";
        case svc::RemoteDelivery::notPresented: return "not presented";
        case svc::RemoteDelivery::listed: return "listed (the app is in the background)";
        case svc::RemoteDelivery::silent: return "not shown (no title, subtitle or body)";
        case svc::RemoteDelivery::dropped: return "dropped (malformed)";
        case svc::RemoteDelivery::withExtension: return "with the notification service extension";
        case svc::RemoteDelivery::noApp: return "no app is listening to notifications";
        case svc::RemoteDelivery::answerWaits: return "the app has not answered yet";
    }
    return "";
}

std::string deliveredLine(const svc::UserNotification& notification) {
    std::string line = notification.identifier;
    // Adds a name and its quoted value, or nothing at all for an empty value. Identifier n1 with
    // title Hi and badge 2 reads: n1 title "Hi" badge 2, then the payload.
    const auto text = [&line](std::string_view name, const std::string& value) {
        if (value.empty()) return;
        line += fmt::format(" {} ", name);
        platform::JSONWriter::appendQuoted(line, value, false);
    };
    text("title", notification.title);
    text("subtitle", notification.subtitle);
    text("body", notification.body);
    if (notification.badge) line += fmt::format(" badge {}", *notification.badge);
    if (notification.sound) text("sound", notification.sound->name);
    text("thread", notification.threadIdentifier);
    text("category", notification.categoryIdentifier);
    // The payload comes last and is written in every case, unlike the fields above.
    return line + " " + platform::JSONWriter::write(notification.userInfo);
}

}  // namespace quorvo::host
