/*
 * Supplies the platform-backed defaults the setup library depends on: a debug menu item that
 * empties the keychain, a reader for the store receipt, the advertising identifier, and the hooks
 * through which the monitoring client shows alerts and copies text. The menu item runs the
 * deletion and hands back a fixed alert whose button ends the process. Monitoring alerts are first
 * moved to the main queue, then translated to a platform alert controller and presented on the
 * topmost controller.
 */
#include "Tamblo/DependenciesContainer.hpp"

#include <stdexcept>

#include "platform/uikit/Pasteboard.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/system/PKCS7Container.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace tamblo {
namespace {

namespace sec = platform::security;

// Each query names only an item class, so it matches whatever items of that class the app can
// reach. The status is ignored, which lets the loop go on when a class holds no items.
platform::Task<std::optional<secretmenu::Alert>> clearKeychain() {
    for (std::string_view itemClass : {sec::kSecClassGenericPassword, sec::kSecClassInternetPassword,
                                       sec::kSecClassCertificate, sec::kSecClassKey, sec::kSecClassIdentity}) {
        const sec::SecDictionary query{{sec::SecValue(sec::kSecClass), sec::SecValue(itemClass)}};
        static_cast<void>(sec::SecItemDelete(query));
    }
    co_return clearKeychainDone();
}

platform::ui::AlertActionStyle uikitStyle(tinglet::Alert::Action::Style style) {
    switch (style) {
        case tinglet::Alert::Action::Style::defaultStyle: return platform::ui::AlertActionStyle::defaultStyle;
        case tinglet::Alert::Action::Style::cancel: return platform::ui::AlertActionStyle::cancel;
        case tinglet::Alert::Action::Style::destructive: return platform::ui::AlertActionStyle::destructive;
    }
    // Reached only by a value outside the enumeration; the switch covers the named styles.
    return platform::ui::AlertActionStyle::defaultStyle;
}

// Must run on the main thread, as it touches windows and controllers. Without a key window or a
// topmost controller the alert is dropped, not queued.
void presentOnTopmost(const tinglet::Alert& alert) {
    auto* window = platform::ui::Window::keyWindow();
    if (!window) return;
    auto* top = window->topmostPresentedViewController();
    if (!top) return;
    auto controller = platform::ui::AlertController::make(
        alert.title, alert.message,
        alert.style == tinglet::Alert::Style::alert ? platform::ui::AlertControllerStyle::alert
                                                    : platform::ui::AlertControllerStyle::actionSheet);
    for (const auto& action : alert.actions) {
        // The handler is copied into the action because the button can be tapped long after
        // `alert` has gone out of scope. An empty handler is allowed and only dismisses; calling
        // it unchecked would throw.
        controller->addAction(platform::ui::AlertAction::make(action.title, uikitStyle(action.style),
                                                              [handler = action.handler](platform::ui::AlertAction&) {
                                                                  if (handler) handler();
                                                              }));
    }
    top->present(controller, true);
}

}  // namespace

secretmenu::Item clearKeychainItem() {
    // The identifier is random, so two calls give items with different identities.
    secretmenu::Item::Content content{
        platform::UUID::random().uuidString(),
        [] { return std::string("Clear keychain"); },
        [] { return std::optional<std::string>(); },
        [] { return std::optional<std::string>(); },
    };
    return secretmenu::Item::action(std::move(content), true, clearKeychain);
}

const secretmenu::Alert& clearKeychainDone() {
    static const secretmenu::Alert alert{
        "The operation was successful",
        std::nullopt,
        {secretmenu::Alert::Action{"Crash 💥", platform::ui::AlertActionStyle::defaultStyle,
                                   [](platform::ui::AlertController&) {
                                       // The crash is put off by one second on the main queue, so
                                       // the button's handler returns first. Ending the process
                                       // forces a fresh launch that reads the emptied keychain.
                                       platform::DispatchQueue::main().asyncAfter(
                                           platform::DispatchTime::now() + 1.0, [] {
                                               platform::fatalError("Crash the app from SecretMenu to apply the changes");
                                           });
                                   }}},
        {},
    };
    return alert;
}

// Each stage fails by throwing: no receipt URL, an unreadable file, or a container without receipt
// info or original version. A returned receipt therefore has a version string, though not
// necessarily a numeric one.
platform::Task<StoreReceipt> readMainBundleReceipt() {
    const auto url = platform::Bundle::main()->appStoreReceiptURL();
    if (!url) throw std::runtime_error("The main bundle has no store receipt");
    const platform::Data bytes = platform::dataContentsOf(*url);  // throws when it cannot be read
    const auto container = platform::system::PKCS7Container::fromData(bytes.bytes());
    const auto info = container ? container->receiptInfo() : std::nullopt;
    if (!info || !info->originalApplicationVersion) throw std::runtime_error("The store receipt has no original version");
    co_return StoreReceipt{*info->originalApplicationVersion};
}

std::string currentAdvertisingIdentifier() { return porterly::IDFAProvider::live()->advertisingIdentifier().uuidString(); }

tinglet::Application monitoringApplication() {
    return tinglet::Application{
        [](const tinglet::Alert& alert) {
            // The alert is captured by value because it is presented after this call has returned.
            platform::DispatchQueue::main().async([alert] { presentOnTopmost(alert); });
        },
        [](const std::string& text) { platform::ui::Pasteboard::general().setString(text); },
    };
}

}  // namespace tamblo
