// The system's permission prompts: answered by script until the alerts are
// installed, then shown one at a time and answered by a tap or by name.
#include <gtest/gtest.h>

#include "UITestSupport.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/SystemPermissionAlerts.hpp"

using namespace uitest;
using platform::PermissionAnswer;
using platform::PermissionPrompt;
using platform::PermissionPrompts;

namespace {

// Builds a prompt with an empty message and the buttons "Don't Allow" and "Allow". With `limited`
// set, a third button goes in at index 1, between the two. The buttons decide which answers a
// prompt accepts, so the flag also decides whether PermissionAnswer::limited is taken or refused.
PermissionPrompt prompt(std::string name, std::string title, bool limited = false) {
    PermissionPrompt p{std::move(name), std::move(title), "", {{"Don't Allow", PermissionAnswer::deny}, {"Allow", PermissionAnswer::allow}}};
    if (limited) p.buttons.insert(p.buttons.begin() + 1, {"Select Contacts", PermissionAnswer::limited});
    return p;
}

class SystemAlerts : public platform::ui::test::ScreenTest {
protected:
    std::vector<std::string> answers;
    // The returned callback runs after this function has ended, so it keeps its own copy of
    // `name`. It adds the name and the answer as one string, such as "contacts limited", so the
    // list shows both who was answered and in what order.
    PermissionPrompts::Answered record(std::string name) {
        return [this, name](PermissionAnswer a) {
            answers.push_back(name + " " + std::string(platform::permissionAnswerName(a)));
        };
    }
};

TEST_F(SystemAlerts, ScriptedPromptsShowNothingAndLeaveTheAnswerToTheirStandIn) {
    // With no alerts installed, ask() returns false: the prompt is not queued and its callback is
    // not run. Answering it by name afterwards therefore fails too.
    EXPECT_FALSE(PermissionPrompts::ask(prompt("tracking", "Track?"), record("tracking")));
    EXPECT_TRUE(PermissionPrompts::waiting().empty());
    EXPECT_FALSE(PermissionPrompts::answer("tracking", PermissionAnswer::allow));
    EXPECT_TRUE(answers.empty());
}

TEST_F(SystemAlerts, WaitingPromptsShowOneAtATimeAndEachIsAnsweredOnce) {
    auto window = show(std::make_shared<ViewController>());
    SystemPermissionAlerts::install();
    // True means that the prompt was taken over and its callback will bring the answer later.
    ASSERT_TRUE(PermissionPrompts::ask(prompt("notifications", "Notify?"), record("notifications")));
    ASSERT_TRUE(PermissionPrompts::ask(prompt("contacts", "Contacts?", true), record("contacts")));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("SystemPermissionAlert.notifications"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byId("SystemPermissionAlert.contacts")));
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "Notify?");
    // An answer the alert does not offer is refused; a later prompt can be
    // answered by name while an earlier one shows.
    EXPECT_FALSE(PermissionPrompts::answer("notifications", PermissionAnswer::limited));
    EXPECT_TRUE(PermissionPrompts::answer("contacts", PermissionAnswer::limited));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SystemPermissionAlert.notifications")));
    ui.alertAction("Don't Allow");
    ui.settle();
    // The order is that of the answers and not of the questions: contacts was asked second but
    // answered first. Having been answered while waiting, it must not show once the first alert
    // closes.
    EXPECT_EQ(answers, (std::vector<std::string>{"contacts limited", "notifications deny"}));
    EXPECT_FALSE(ui.visibleAlert()) << ui.screen();
    EXPECT_FALSE(PermissionPrompts::answer("notifications", PermissionAnswer::allow)) << "answered once";
    // The next prompt shows in its turn.
    ASSERT_TRUE(PermissionPrompts::ask(prompt("speech", "Speech?"), record("speech")));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("SystemPermissionAlert.speech")));
    // Answering by name also works for the prompt on show, and it must take the alert down just as
    // a tap does.
    EXPECT_TRUE(PermissionPrompts::answer("speech", PermissionAnswer::allow));
    ui.settle();
    EXPECT_FALSE(ui.visibleAlert());
    EXPECT_EQ(answers.back(), "speech allow");
}

}  // namespace
