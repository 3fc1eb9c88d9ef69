/*
 * Builds the three actions of a secret menu: show the user ID in an alert, return the stored setup
 * response as JSON text, and return a summary of the user info. live does the real work, noop
 * returns empty results, and failing reports each call as unimplemented. The live closures treat
 * unset hooks and a failed read as nothing to show instead of raising an error.
 */
#include "Tinglet/SecretMenuHelpers.hpp"

#include <memory>

#include "Tinglet/DebugEvent.hpp"
#include "Tinglet/FailableOperations.hpp"

namespace tinglet {

SecretMenuHelpers SecretMenuHelpers::live(platform::UUID userID, Application application,
                                          FileStorage<SetupResponse> setupResponseStorage, UserInfo userInfo) {
    // The closures are copied with every copy of the client: they share the
    // application's hooks and the user's info rather than copy them.
    const auto shared = std::make_shared<const Application>(std::move(application));
    const auto info = std::make_shared<const UserInfo>(std::move(userInfo));
    return SecretMenuHelpers{
        [userID, shared] {
            // Without this hook there is nowhere to show the ID, so the call does nothing.
            if (!shared->presentAlert) return;
            const std::string text = userID.uuidString();
            Alert alert{"Tinglet User ID", text, Alert::Style::alert, {}};
            alert.actions.push_back({"Close", Alert::Action::Style::cancel, nullptr});
            // The handler owns its captures, so it still works when Copy is chosen after this
            // closure has returned.
            alert.actions.push_back({"Copy", Alert::Action::Style::defaultStyle, [shared, text] {
                                         if (shared->setPasteboardString) shared->setPasteboardString(text);
                                     }});
            shared->presentAlert(alert);
        },
        [setupResponseStorage]() -> std::optional<std::string> {
            // Built once, on the first call, and then reused. Sorted keys keep the order of the
            // text stable between calls.
            static const platform::JSONEncoder encoder = [] {
                platform::JSONEncoder e;
                e.outputFormatting = platform::JSONEncoder::OutputFormatting::prettyPrinted |
                                     platform::JSONEncoder::OutputFormatting::sortedKeys;
                return e;
            }();
            try {
                auto response = setupResponseStorage.withExclusiveAccess(
                    true, [](MutexFileHandler<SetupResponse>& handler) { return handler.read(); });
                // The caller cannot tell a missing response from a failed read or encoding, as
                // each gives an empty result.
                if (!response) return std::nullopt;
                return encoder.encodeToString(*response);
            } catch (...) {
                return std::nullopt;
            }
        },
        [info] {
            // An unset hook counts as false here and as an empty list for the experiments.
            const bool wrenlet = info->isWrenlet && info->isWrenlet();
            const auto experiments = info->experiments ? info->experiments() : std::vector<std::string>{};
            return std::string("👉 isWrenlet: ") + (wrenlet ? "true" : "false") + "\n\n👉 experiments: " +
                   quotedList(experiments);
        },
    };
}

SecretMenuHelpers SecretMenuHelpers::noop() {
    return SecretMenuHelpers{[] {}, []() -> std::optional<std::string> { return std::nullopt; },
                             [] { return std::string(); }};
}

// The closures that return a value give an empty one after the report, so a caller can carry on if
// the report returns.
SecretMenuHelpers SecretMenuHelpers::failing() {
    return SecretMenuHelpers{
        [] { reportUnimplemented("SecretMenuHelpers.presentUserID()"); },
        []() -> std::optional<std::string> {
            reportUnimplemented("SecretMenuHelpers.setupResponseFormatted()");
            return std::nullopt;
        },
        [] {
            reportUnimplemented("SecretMenuHelpers.userInfoFormatted()");
            return std::string();
        },
    };
}

}  // namespace tinglet
