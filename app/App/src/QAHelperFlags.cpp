/*
 * Builds a menu of QA switches whose values are kept in the user defaults. Each toggle reads its
 * flag through qaHelperFlagValue and, when switched, stores the new value and answers with an
 * alert that asks for a restart. Flag names become storage keys through rawValue and
 * userDefaultsKey.
 */
#include "QuorvoApp/QAHelperFlags.hpp"

#include <string>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AlertController.hpp"

namespace quorvo::app {

// The switch has no default, so a compiler can warn when a flag is added without a case. A new
// flag also needs a text of its own, since that text forms its storage key.
std::string_view rawValue(QAHelperFlag flag) {
    switch (flag) {
        case QAHelperFlag::shouldForceLegalAcceptedBeforeZntStatus: break;
    }
    return "shouldForceLegalAcceptedBeforeZntStatus";
}

// Changing the prefix or the raw text leaves values stored earlier unread.
std::string userDefaultsKey(QAHelperFlag flag) { return "secret_menu_" + std::string(rawValue(flag)); }

// A flag that was never stored reads as false.
bool qaHelperFlagValue(QAHelperFlag flag) { return platform::UserDefaults::standard()->boolValue(userDefaultsKey(flag)); }

void setQAHelperFlagValue(QAHelperFlag flag, bool value) {
    platform::UserDefaults::standard()->set(platform::PropertyList(value), userDefaultsKey(flag));
}

namespace {

secretmenu::AlertResult storeFlag(QAHelperFlag flag, bool newState) {
    using secretmenu::Alert;
    // Stored before the alert is answered, so the value is kept whichever button is pressed.
    setQAHelperFlagValue(flag, newState);
    co_return Alert{"Close and reopen the app to apply the changes",
                    std::nullopt,
                    {Alert::Action::ok(),
                     Alert::Action{"Crash NOW", platform::ui::AlertActionStyle::destructive,
                                   [](platform::ui::AlertController&) {
                                       platform::fatalError("Crashed from Configuration");
                                   }}},
                    {}};
}

}  // namespace

std::vector<secretmenu::Item> qaHelperFlagItems() {
    using secretmenu::Item;
    auto children = []() -> platform::Task<secretmenu::Items> {
        // Being constexpr, the flag can be used in the lambdas below without a capture.
        constexpr auto flag = QAHelperFlag::shouldForceLegalAcceptedBeforeZntStatus;
        Item toggle = Item::toggle(
            Item::Content{platform::UUID::random().uuidString(),
                          [] { return std::string("Be marked as a user who has accepted legal before the first ZNT legal update"); },
                          [] { return std::optional<std::string>(); }, [] { return std::optional<std::string>(); }},
            true, [] { return qaHelperFlagValue(flag); },
            [](bool newState) { return storeFlag(flag, newState); });
        co_return secretmenu::Items{std::move(toggle)};
    };
    return {Item::menu(Item::Content{platform::UUID::random().uuidString(), [] { return std::string("QA helper flags"); },
                                     [] { return std::optional<std::string>("🏳️"); },
                                     [] { return std::optional<std::string>(); }},
                       std::move(children))};
}

}  // namespace quorvo::app
