#pragma once
// What the developer menu shows of the monitoring library: the monitoring
// user id (an alert with a copy action), the stored set-up answer as
// readable JSON, and the user facts that drive sampling.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tinglet/FileStorage.hpp"
#include "Tinglet/SetupResponse.hpp"
#include "Tinglet/UserInfo.hpp"
#include "platform/foundation/UUID.hpp"

namespace tinglet {

/// An alert the host shows on its top-most screen.
struct Alert {
    enum class Style { alert, actionSheet };
    struct Action {
        enum class Style { defaultStyle, cancel, destructive };
        std::string title;
        Style style = Style::defaultStyle;
        std::function<void()> handler;  // may be empty
    };
    std::string title;
    std::optional<std::string> message;
    Style style = Style::alert;
    std::vector<Action> actions;
};

/// The host application as the library needs it: it presents an alert from
/// its key window's top-most screen (nothing when there is none) and owns
/// the general pasteboard.
struct Application {
    std::function<void(const Alert&)> presentAlert;
    std::function<void(const std::string&)> setPasteboardString;
};

struct SecretMenuHelpers {
    std::function<void()> presentUserID;
    std::function<std::optional<std::string>()> setupResponseFormatted;
    std::function<std::string()> userInfoFormatted;

    static SecretMenuHelpers live(platform::UUID userID, Application application,
                                  FileStorage<SetupResponse> setupResponseStorage, UserInfo userInfo);
    static SecretMenuHelpers noop();
    static SecretMenuHelpers failing();
};

}  // namespace tinglet
