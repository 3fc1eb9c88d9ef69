/*
 * Brings remote notifications from the push service to the user or the app. collectIfDue asks the
 * endpoint for new items, readPushPayload checks each payload's text, and deliver reads its
 * content and either shows it through present or hands it to a service extension first. present
 * asks the app's delegate unless the app is in the background, where the notification goes
 * straight to UserNotificationCenter. The extension factory, the last dropped error and the
 * connection are process-wide and are cleared by reset hooks.
 */
#include "platform/services/RemoteNotifications.hpp"

#include <fmt/core.h>

#include "ProviderPost.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace platform::services {
namespace {

Error payloadError(PushPayloadError code, std::string description) {
    return Error(std::string(PushPayloadErrorDomain), static_cast<long>(code),
                 {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))}});
}

// The hook is registered once, while the static is first made; it calls this function again, so it
// may only run after that first call has returned.
std::function<std::shared_ptr<NotificationServiceExtension>()>& extensionFactory() {
    static std::function<std::shared_ptr<NotificationServiceExtension>()> make = [] {
        registerResetHook("platform.services.RemoteNotifications", [] { extensionFactory() = nullptr; });
        return std::function<std::shared_ptr<NotificationServiceExtension>()>();
    }();
    return make;
}

// The result points into the payload and lasts only as long as it does; an "aps" that is no
// dictionary counts as absent.
const JSONNode* apsOf(const JSONNode& payload) {
    const auto* aps = payload.isObject() ? payload.find("aps") : nullptr;
    return aps && aps->isObject() ? aps : nullptr;
}

std::optional<Error>& lastDroppedSlot() {
    static std::optional<Error> slot = [] {
        registerResetHook("platform.services.RemoteNotifications.dropped", [] { lastDroppedSlot().reset(); });
        return std::optional<Error>();
    }();
    return slot;
}

bool inForeground() {
    return app::Application::shared()->applicationState() != app::ApplicationState::background;
}

RemoteDelivery present(UserNotification content) {
    const bool alert = content.hasAlert();
    // In the background the delegate is not asked: badge, sound and list entry apply at once,
    // without a banner.
    if (!inForeground()) {
        UserNotificationCenter::current().addDelivered(std::move(content));
        return alert ? RemoteDelivery::listed : RemoteDelivery::silent;
    }
    // The app decides even about one that shows nothing: it acts on what
    // arrives while it runs.
    const auto answer = UserNotificationCenter::current().receive(std::move(content));
    if (!answer) {
        // receive gives nothing both without a delegate and when the delegate has not answered
        // yet; the weak pointer tells the two apart.
        return UserNotificationCenter::current().delegate.expired() ? RemoteDelivery::noApp
                                                                    : RemoteDelivery::answerWaits;
    }
    if (!alert) return RemoteDelivery::silent;
    return (*answer & NotificationOptions::alert) != 0 ? RemoteDelivery::presented : RemoteDelivery::notPresented;
}

// One request to the extension: shown once, whichever comes first (the
// extension's content, or the content as it arrived after the expiry).
struct ExtensionRequest {
    std::shared_ptr<NotificationServiceExtension> extension;
    UserNotification arrived;
    bool shown = false;
    // Set by show; deliver reads it to see whether the extension answered before didReceive
    // returned.
    std::optional<RemoteDelivery> result;

    void show(UserNotification content) {
        if (shown) return;
        shown = true;
        result = present(std::move(content));
    }
};

}  // namespace

// Size is tested first, then encoding, then JSON, so a text that is too long or not UTF-8 never
// reaches the parser; one of exactly maxPushPayloadBytes passes.
std::expected<JSONNode, Error> readPushPayload(std::string_view text) {
    if (text.size() > maxPushPayloadBytes) {
        return std::unexpected(payloadError(
            PushPayloadError::tooLarge, fmt::format("The payload is {} bytes, over the {} a notification carries",
                                                    text.size(), maxPushPayloadBytes)));
    }
    if (!isValidUTF8(text)) return std::unexpected(payloadError(PushPayloadError::notUTF8, "The payload is not UTF-8"));
    try {
        auto payload = JSONSerialization::jsonObject(text);
        // An array or a bare value is no object, and ends in the same error as broken JSON.
        if (payload.isObject()) return payload;
    } catch (const Error&) {
    }
    return std::unexpected(payloadError(PushPayloadError::notJSONObject, "The payload is not a JSON object"));
}

void RemoteNotifications::setServiceExtension(std::function<std::shared_ptr<NotificationServiceExtension>()> make) {
    extensionFactory() = std::move(make);
}

std::optional<Error> RemoteNotifications::lastDropped() { return lastDroppedSlot(); }

RemoteDelivery RemoteNotifications::deliver(std::string identifier, JSONNode payload) {
    auto read = notificationContent(identifier, std::move(payload));
    if (!read) {
        console::log(console::Level::error,
                     fmt::format("Dropped the remote notification {}: {} ({} {})", identifier,
                                 read.error().localizedDescription(), read.error().domain(), read.error().code()),
                     "UserNotifications");
        lastDroppedSlot() = read.error();
        return RemoteDelivery::dropped;
    }
    auto content = std::move(*read);
    // Points into content.userInfo, so content must not be moved before "mutable-content" has been
    // read.
    const auto* aps = apsOf(content.userInfo);
    const auto* mutableContent = aps ? aps->find("mutable-content") : nullptr;
    const bool forExtension = mutableContent && mutableContent->integerValue() == 1 && content.hasAlert();
    // The factory is called anew for each such notification; no factory, or a null from it, shows
    // the content unchanged.
    auto extension = forExtension && extensionFactory() ? extensionFactory()() : nullptr;
    if (!extension) return present(std::move(content));

    auto request = std::make_shared<ExtensionRequest>(ExtensionRequest{extension, content});
    // The extension changes what shows (the texts, badge, sound, thread and
    // category); the payload the app reads stays as it arrived.
    extension->didReceive(content, [weak = std::weak_ptr<ExtensionRequest>(request)](const UserNotification& changed) {
        // Held weakly, since the request owns the extension and the extension may keep this
        // completion: a strong pointer would keep both alive. An answer after the request is gone
        // does nothing.
        auto pending = weak.lock();
        if (!pending) return;
        UserNotification shown = pending->arrived;
        // Drawn as the texts of a payload are.
        shown.title = notificationText(changed.title, true);
        shown.subtitle = notificationText(changed.subtitle, true);
        shown.body = notificationText(changed.body, false);
        // A badge below 0 is none.
        shown.badge = changed.badge && *changed.badge >= 0 ? changed.badge : std::nullopt;
        shown.sound = changed.sound;
        shown.threadIdentifier = changed.threadIdentifier;
        shown.categoryIdentifier = changed.categoryIdentifier;
        pending->show(std::move(shown));
    });
    // The extension answered inside didReceive, so the real outcome is returned and no timer is
    // set.
    if (request->result) return *request->result;
    // The block's strong pointer keeps the request, and so the extension, alive until the time is
    // up.
    DispatchQueue::main().asyncAfter(DispatchTime::now() + serviceExtensionSeconds, [request] {
        if (request->shown) return;
        // The extension may still answer from inside this call; show then ignores the arrived
        // content on the next line.
        request->extension->serviceExtensionTimeWillExpire();
        request->show(request->arrived);
        request->extension.reset();
    });
    return RemoteDelivery::withExtension;
}

PushServiceConnection& PushServiceConnection::shared() {
    static PushServiceConnection* made = [] {
        auto* value = new PushServiceConnection();
        registerResetHook("platform.services.PushServiceConnection", [value] { value->reset(); });
        return value;
    }();
    return *made;
}

void PushServiceConnection::setEndpoint(std::string baseURL) { endpoint_ = std::move(baseURL); }
std::string PushServiceConnection::endpoint() const { return endpoint_; }

void PushServiceConnection::reset() { *this = PushServiceConnection(); }

void PushServiceConnection::collectIfDue() {
    if (endpoint_.empty() || asking_) return;
    const auto token = PushRegistration::shared().deliveredToken();
    if (!token) return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    constexpr std::int64_t interval = 1'000'000'000;
    if (lastAsked_ && now - *lastAsked_ < interval) return;
    // Set before the request, so a failed one waits its second too: asked at 5.0 s, a call at 5.6
    // s returns, and one at 6.0 s asks again if the reply is in.
    lastAsked_ = now;
    const auto hex = token->hexString();
    if (hex != token_) {
        token_ = hex;
        // The position belongs to the token, so a new token starts from 0.
        lastCollected_ = 0;
    }
    asking_ = true;
    const JSONNode body = JSONNode::object({{"device_token", JSONNode(hex)},
                                            {"device_key", JSONNode(PushRegistration::shared().deviceKey())},
                                            {"after", JSONNode(lastCollected_)}});
    detail::postToProvider(URL::make(endpoint_ + "/push/v1/receive"), "application/json",
                           JSONSerialization::data(body), [this, hex](detail::ProviderReply reply) {
                               // Cleared before the tests below, whose early returns would
                               // otherwise stop all later requests.
                               asking_ = false;
                               // An answer for a token the device no longer has is not its own.
                               if (hex != token_ || reply.transportError || reply.status != 200 || !reply.object) return;
                               const auto list = reply.object->find("notifications");
                               if (list == reply.object->end() || !list->is_array()) return;
                               for (const auto& item : *list) {
                                   if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
                                       !item.contains("payload") || !item["payload"].is_string()) {
                                       ++dropped_;
                                       continue;
                                   }
                                   const auto id = item["id"].get<std::int64_t>();
                                   // Skips what was already taken: with lastCollected_ at 7, item
                                   // 7 is passed over, and item 8 is read and becomes the new
                                   // position.
                                   if (id <= lastCollected_) continue;
                                   // Moved on before the payload is read, so a payload that fails
                                   // is counted once and not asked for again.
                                   lastCollected_ = id;
                                   auto payload = readPushPayload(item["payload"].get<std::string>());
                                   if (!payload) {
                                       ++dropped_;
                                       console::print("Dropped a remote notification: " +
                                                      payload.error().localizedDescription());
                                       continue;
                                   }
                                   if (RemoteNotifications::deliver(fmt::format("remote-{}", id), std::move(*payload)) ==
                                       RemoteDelivery::dropped) {
                                       ++dropped_;
                                   } else {
                                       // Counts every outcome but dropped, also silent ones and
                                       // those waiting for the extension.
                                       ++collected_;
                                   }
                               }
                           });
}

}  // namespace platform::services
