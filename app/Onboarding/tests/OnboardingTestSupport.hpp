#pragma once
// The onboarding screens' test fixture: a fresh world with the app's own
// resources as the main bundle, remote configuration the test chooses, the
// push registration (its token or its failure) wired to the push manager as
// the app delegate does, and
// a contacts permission the test answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/services/UserNotifications.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::onboarding::test {

class OnboardingScreenTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        platform::Bundle::setMainBundlePath(bundle);
        remote({});
        platform::services::PushRegistration::shared().didRegisterForRemoteNotifications = [](platform::Data token) {
            app::PushNotificationsManager::shared()->didRegister(token);
        };
        platform::services::PushRegistration::shared().didFailToRegisterForRemoteNotifications = [](platform::Error) {
            app::PushNotificationsManager::shared()->registrationFailed();
        };
        auto& access = OnboardingPermissionAccess::current();
        access.contactsStatus = [this] { return contacts; };
        access.requestContacts = [this](std::function<void()> answered) {
            ++contactsRequests;
            pendingContacts.push_back(std::move(answered));
        };
    }
    void TearDown() override {
        platform::services::PushRegistration::shared().didRegisterForRemoteNotifications = nullptr;
        platform::services::PushRegistration::shared().didFailToRegisterForRemoteNotifications = nullptr;
    }

    static void remote(managers::RemoteConfiguration configs) {
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding(std::move(configs)));
    }
    static void launchArguments(std::vector<std::string> arguments) {
        platform::updateDeviceProfile([&](platform::DeviceProfile& p) { p.launchArguments = std::move(arguments); });
    }
    /// The user answers the contacts alert: the status changes and the
    /// continuation runs on the main queue, as the contacts manager does.
    void answerContacts(ContactsAuthorization status) {
        ASSERT_FALSE(pendingContacts.empty()) << "no contacts request is waiting";
        contacts = status;
        auto answered = std::move(pendingContacts.front());
        pendingContacts.erase(pendingContacts.begin());
        answered();
        ui.runUntilIdle();
    }
    static std::vector<std::string> events() {
        std::vector<std::string> names;
        for (const auto& e : platform::services::Leanplum::trackedEvents()) names.push_back(e.name);
        return names;
    }

    ContactsAuthorization contacts = ContactsAuthorization::notDetermined;
    int contactsRequests = 0;
    std::vector<std::function<void()>> pendingContacts;
};

}  // namespace quorvo::onboarding::test
