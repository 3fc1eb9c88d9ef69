#include "QuorvoApp/QAHelperFlags.hpp"

#include <string>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::app {

std::string_view rawValue(QAHelperFlag flag) {
    switch (flag) {
        case QAHelperFlag::shouldForceLegalAcceptedBeforeZntStatus: break;
    }
    return "shouldForceLegalAcceptedBeforeZntStatus";
}

std::string userDefaultsKey(QAHelperFlag flag) { return "secret_menu_" + std::string(rawValue(flag)); }

bool qaHelperFlagValue(QAHelperFlag flag) { return platform::UserDefaults::standard()->boolValue(userDefaultsKey(flag)); }

void setQAHelperFlagValue(QAHelperFlag flag, bool value) {
    platform::UserDefaults::standard()->set(platform::PropertyList(value), userDefaultsKey(flag));
}

std::vector<secretmenu::Item> qaHelperFlagItems() {
    using secretmenu::Alert;
    using secretmenu::Item;
    auto children = [](Item::ChildrenCompletion completion) {
        constexpr auto flag = QAHelperFlag::shouldForceLegalAcceptedBeforeZntStatus;
        Item toggle = Item::toggle(
            Item::Content{platform::UUID::random().uuidString(),
                          [] { return std::string("Be marked as a user who has accepted legal before the first ZNT legal update"); },
                          [] { return std::optional<std::string>(); }, [] { return std::optional<std::string>(); }},
            true, [] { return qaHelperFlagValue(flag); },
            [](bool newState, Item::AlertCompletion answer) {
                setQAHelperFlagValue(flag, newState);
                Alert alert;
                alert.title = "Close and reopen the app to apply the changes";
                alert.actions.push_back(Alert::Action::ok());
                alert.actions.push_back(Alert::Action{"Crash NOW", Alert::Action::Style::destructive,
                                                      [] { platform::fatalError("Crashed from Configuration"); }});
                answer(std::move(alert));
            });
        completion({std::move(toggle)});
    };
    return {Item::menu(Item::Content{platform::UUID::random().uuidString(), [] { return std::string("QA helper flags"); },
                                     [] { return std::optional<std::string>("🏳️"); },
                                     [] { return std::optional<std::string>(); }},
                       std::move(children))};
}

}  // namespace quorvo::app
