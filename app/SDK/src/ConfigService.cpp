/*
 * Keeps the banner settings up to date. The constructor loads the copy stored in user defaults,
 * start queues a first refresh on the main queue, and refresh fetches the banner, replaces config,
 * stores the new copy, posts a notification and then calls onSuccess. A failed refresh changes
 * neither config nor the stored copy, so the last good settings stay in use. Queued work and reply
 * handlers hold the service weakly and do not keep it alive.
 */
#include "QuorvoSDK/ConfigService.hpp"

#include "Decoding.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/ReplyError.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::sdk {
namespace {

// Every field is optional so that an error reply without settings still decodes, and parseReply
// can then pass on the server's message.
struct BannerReply {
    using Error = ReplyError;
    struct Settings {
        std::optional<std::string> imageURL, clickURL, identifier, text;
        static Settings decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            return {c.decodeIfPresent<std::string>("banner_image_url"), c.decodeIfPresent<std::string>("banner_click_url"),
                    c.decodeIfPresent<std::string>("banner_identifier"), c.decodeIfPresent<std::string>("banner_text")};
        }
    };
    static constexpr std::string_view codingTypeName = "Response";
    std::optional<std::string> status;
    std::optional<Error> error;
    std::optional<Settings> settings;
    static BannerReply decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("status"), c.decodeIfPresent<Error>("error"),
                c.decodeIfPresent<Settings>("settings")};
    }
};

}  // namespace

// config is null until the first successful refresh when nothing usable was stored.
ConfigService::ConfigService(std::weak_ptr<SDKContext> root) : Service(std::move(root)), config(loadStoredConfig()) {}

void ConfigService::start() {
    // weak_from_this is empty until a shared_ptr owns the service, so calling start from a
    // constructor would do nothing.
    platform::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->refreshLoggingFailures();
    });
}

platform::Error ConfigService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

void ConfigService::refreshLoggingFailures() {
    refresh(nullptr, nullptr, [](const platform::Error& error, bool) {
        platform::console::print(std::string(refreshFailedPrefix) + error.localizedDescription());
    });
}

void ConfigService::refresh(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                            Request::FailureCallback onFailure) {
    auto url = apiURL("/v3/banner");
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), Request::Method::Get);
    request->apiVersion = Request::APIVersion::v3;
    request->includeSession = true;
    request->requiresSession = false;
    // The HTTP status is not used here; parseReply goes by the "status" text inside the body.
    request->onSuccess = [weak = weak_from_this(), onSuccess = std::move(onSuccess), onFailure](
                             int, const platform::Data& body) {
        auto result = parseReply(body);
        if (!result) {
            if (onFailure) onFailure(result.error(), false);
            return;
        }
        auto fresh = std::move(*result);
        // If the service is gone, only this assignment is skipped: the settings are still stored,
        // announced and given to onSuccess.
        if (auto self = weak.lock()) self->config = fresh;
        try {
            platform::UserDefaults::standard()->set(
                platform::PropertyList(platform::NSKeyedArchiver::archivedData(fresh)), configKey);
        } catch (const platform::Error&) {
            // Texts always archive; nothing to keep otherwise.
        }
        // Posted after config and user defaults are updated, so an observer that reads either one
        // gets the new settings.
        platform::NotificationCenter::defaultCenter()->post(std::string(NotificationConfigUpdated));
        if (onSuccess) onSuccess(fresh);
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    // onFailure was copied into the request and the handler above, so it is still usable when send
    // refuses.
    if (!send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

std::expected<std::shared_ptr<ConfigObject>, platform::Error> ConfigService::parseReply(const platform::Data& body) {
    auto decodedReply = decoded<BannerReply>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(0, std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    BannerReply& reply = *decodedReply;
    // An unset optional never equals "pass", so a reply without a status falls through to the
    // error cases below.
    if (reply.status == "pass") {
        auto fresh = std::make_shared<ConfigObject>();
        // A pass without "settings" still returns an object, with an empty banner, and refresh
        // then replaces the earlier banner with it.
        if (reply.settings) {
            fresh->banner.clickURL = std::move(reply.settings->clickURL);
            fresh->banner.identifier = std::move(reply.settings->identifier);
            fresh->banner.imageURL = std::move(reply.settings->imageURL);
            fresh->banner.text = std::move(reply.settings->text);
        }
        return fresh;
    }
    // The server's own message takes precedence; the fixed text is used only when there is none.
    if (reply.error && reply.error->message) return std::unexpected(makeError(0, *reply.error->message));
    return std::unexpected(makeError(0, std::string(noStatusMessage)));
}

std::shared_ptr<const ConfigObject> ConfigService::loadStoredConfig() {
    auto defaults = platform::UserDefaults::standard();
    auto data = defaults->data(configKey);
    if (!data) return nullptr;
    // Static objects in different source files have no fixed initialisation order, so a service
    // built early could get here before the load-time registration has run.
    ConfigObject::registerArchiveClass();
    if (auto stored = platform::NSKeyedUnarchiver::unarchivedObject<ConfigObject>(*data)) return stored;
    platform::console::print(loadFailedLine);
    // Removes data that did not unarchive, so the next start finds nothing stored instead of
    // failing on the same bytes again.
    defaults->removeObject(configKey);
    return nullptr;
}

}  // namespace quorvo::sdk
