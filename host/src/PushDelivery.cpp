#include "PushDelivery.hpp"

#include <fmt/core.h>


#include "NotificationService.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace quorvo::host {
namespace {

namespace svc = platform::services;

// The extension sees the request as its own JSON and hands back its
// content the same way; only the texts that show come back from it.
class InProcessExtension : public svc::NotificationServiceExtension {
public:
    InProcessExtension(std::filesystem::path resources, std::string language)
        : service_(qpns::Bundle(std::move(resources), std::move(language))) {}

    void didReceive(const svc::UserNotification& request,
                    std::function<void(const svc::UserNotification&)> contentHandler) override {
        platform::JSONNode content = platform::JSONNode::object(
            {{"title", platform::JSONNode(request.title)},
             {"body", platform::JSONNode(request.body)},
             {"userInfo", request.userInfo}});
        const auto text = platform::JSONWriter::write(
            platform::JSONNode::object({{"identifier", platform::JSONNode(request.identifier)}, {"content", content}}));
        try {
            service_.didReceiveNotificationRequest(
                qpns::NotificationRequest::fromJSON(text),
                [request, contentHandler](const qpns::NotificationContent& changed) {
                    svc::UserNotification shown = request;
                    shown.title = changed.title();
                    shown.body = changed.body();
                    contentHandler(shown);
                });
        } catch (const qpns::PayloadError&) {
            // A request the extension cannot read stays open: the content
            // shows as it arrived once the time expires.
        }
    }
    void serviceExtensionTimeWillExpire() override { service_.serviceExtensionTimeWillExpire(); }

private:
    qpns::NotificationService service_;
};

}  // namespace

std::filesystem::path shippedExtensionResources() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path() / "Quorvo.app" / "PlugIns" / "QuorvoProNotificationService.appex";
}

void installNotificationServiceExtension(const std::filesystem::path& resources) {
    svc::RemoteNotifications::setServiceExtension([resources] {
        const auto languages = platform::readDeviceProfile([](const auto& p) { return p.preferredLanguages; });
        std::string language = languages.empty() ? "en" : languages.front();
        language = language.substr(0, language.find_first_of("-_"));
        return std::make_shared<InProcessExtension>(resources, language.empty() ? "en" : language);
    });
}

std::string_view deliveryText(svc::RemoteDelivery delivery) {
    switch (delivery) {
        case svc::RemoteDelivery::presented: return "presented";
        case svc::RemoteDelivery::notPresented: return "not presented";
        case svc::RemoteDelivery::listed: return "listed (the app is in the background)";
        case svc::RemoteDelivery::silent: return "not shown (no alert, and the app is in the background)";
        case svc::RemoteDelivery::withExtension: return "with the notification service extension";
        case svc::RemoteDelivery::noApp: return "no app is listening to notifications";
    }
    return "";
}

std::string deliveredLine(const svc::UserNotification& notification) {
    std::string line = notification.identifier;
    if (!notification.title.empty()) {
        line += " title ";
        platform::JSONWriter::appendQuoted(line, notification.title, false);
    }
    if (!notification.body.empty()) {
        line += " body ";
        platform::JSONWriter::appendQuoted(line, notification.body, false);
    }
    return line + " " + platform::JSONWriter::write(notification.userInfo);
}

}  // namespace quorvo::host
