/*
 * Ties the settings screens to the storyboard names they are created by and hands out the root of
 * the flow. makeSettingsFlow registers the factories before it instantiates the initial
 * controller, which depends on them. The connections are one shared object, read by the support
 * screen at the moment a document is opened.
 */
#include "QuorvoSettings/SettingsFlow.hpp"

#include "QuorvoSettings/AccountTableViewController.hpp"
#include "QuorvoSettings/FAQDetailsViewController.hpp"
#include "QuorvoSettings/SettingsEmailViewController.hpp"
#include "QuorvoSettings/SettingsSupportTableViewController.hpp"
#include "QuorvoSettings/SettingsViewController.hpp"
#include "QuorvoSettings/ReviewScreens.hpp"
#include "QuorvoSettings/SettingsViews.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::settings {

using namespace platform::ui;

SettingsConnections& settingsConnections() {
    // The object is never deleted, so references to it stay valid until the process ends. The
    // reset hook, registered once with it, assigns fresh values in place, and references already
    // held see the emptied connections.
    static SettingsConnections* connections = [] {
        auto* made = new SettingsConnections;
        platform::registerResetHook("QuorvoSettings.SettingsConnections", [made] { *made = SettingsConnections{}; });
        return made;
    }();
    return *connections;
}

void registerSettingsInterfaceFiles() {
    registerSettingsViewFiles();
    registerReviewInterfaceFiles();
    Storyboard::setInitialController("SettingsViewController", [] {
        return std::make_shared<SettingsNavigationController>(std::make_shared<SettingsViewController>());
    });
    Storyboard::registerController("SettingsViewController", "support",
                                   [] { return std::make_shared<SettingsSupportTableViewController>(); });
    Storyboard::registerController("SettingsViewController", "account",
                                   [] { return std::make_shared<AccountTableViewController>(); });
    Storyboard::registerController("SettingsViewController", "email",
                                   [] { return std::make_shared<SettingsEmailViewController>(); });
    Storyboard::registerController("FAQ", "details", [] { return std::make_shared<FAQDetailsViewController>(); });
}

std::shared_ptr<NavigationController> makeSettingsFlow() {
    registerSettingsInterfaceFiles();
    // The cast gives null when the initial controller is not a navigation controller, and callers
    // then receive null.
    auto flow = std::dynamic_pointer_cast<NavigationController>(
        Storyboard("SettingsViewController").instantiateInitialViewController());
    if (flow) flow->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    return flow;
}

}  // namespace quorvo::settings
