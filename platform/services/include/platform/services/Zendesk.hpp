#pragma once
// The support-chat and help-centre SDK, a recording fake. What the app tells
// it (initialisation, chat appearance, the visitor, chat starts with their
// configuration, the help centre's theme and screens) is kept for tests and
// goes to the SDK call log ("Zendesk"); visitor e-mail and phone are logged
// as "<redacted>". The chat and the help-centre overview are stand-in
// screens ("ZDKChatViewController", "ZDKHelpCenterOverviewController").
// The help centre's articles come from the help-centre address given at
// initialisation ("/api/v2/help_center/articles.json", served by the
// sandbox) and arrive on the main queue. A reset forgets everything.
//
//   Zendesk::initialize("app", "client", "https://127.0.0.1:8443");
//   Chat::startChat(*navigation, [&](ChatConfiguration& c) { c.tags = tags; });
//   HelpCenterProvider().getFlatArticles([](auto items, auto error) { ... });
//
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace platform::services::zendesk {

/// The core SDK (ZDKZendesk).
class Zendesk {
public:
    struct Instance {
        std::string appId;
        std::string clientId;
        std::string zendeskUrl;
    };
    static void initialize(std::string appId, std::string clientId, std::string zendeskUrl);
    /// The shared instance: present once initialised.
    static std::optional<Instance> instance();
    /// The help-centre part (ZDKSupport), set up with the core instance;
    /// nothing without one.
    static void initializeSupport();
    static bool isSupportInitialized();
    /// An anonymous identity, optionally with a name and an e-mail.
    static void setAnonymousIdentity(std::optional<std::string> name, std::optional<std::string> email);
    static bool hasAnonymousIdentity();
    Zendesk() = delete;
};

/// Pre-chat form field requirement, the package's values.
enum class FormFieldStatus { hidden = 0, optional = 1, required = 2, optionalEditable = 3, requiredEditable = 4 };
/// What the end of a chat offers: 0 a transcript by e-mail, 1 nothing.
enum class EmailTranscriptAction { prompt = 0, disabled = 1 };

struct ChatConfiguration {
    std::vector<std::string> tags;
    FormFieldStatus phoneField = FormFieldStatus::optional;
    FormFieldStatus nameField = FormFieldStatus::optional;
    FormFieldStatus emailField = FormFieldStatus::optional;
    EmailTranscriptAction emailTranscriptAction = EmailTranscriptAction::prompt;
};

struct VisitorInfo {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> phoneNumber;
};

/// The chat SDK.
class Chat {
public:
    static constexpr const char* chatScreenIdentifier = "ZDKChatViewController";

    static void initialize(std::string accountKey);
    static std::optional<std::string> accountKey();
    /// Class-wide appearance of the chat's views, kept as text under
    /// "<view>.<setting>" (colours and fonts by their descriptions).
    static void setAppearance(const std::string& view, const std::string& setting, std::string value);
    static std::map<std::string, std::string> appearance();
    /// Runs `update` on the visitor record, which outlives chats.
    static void updateVisitor(const std::function<void(VisitorInfo&)>& update);
    static VisitorInfo visitor();
    /// Builds a configuration, lets `configure` fill it, and pushes the chat
    /// screen onto `navigation` (not animated, so it is the last controller
    /// when the call returns).
    static void startChat(ui::NavigationController& navigation, const std::function<void(ChatConfiguration&)>& configure);
    static std::vector<ChatConfiguration> startedChats();
    Chat() = delete;
};

/// The help centre's user interface and theme.
class HelpCenter {
public:
    static constexpr const char* overviewScreenIdentifier = "ZDKHelpCenterOverviewController";

    static void setThemePrimaryColor(std::string colorDescription);
    static std::optional<std::string> themePrimaryColor();
    static std::shared_ptr<ui::ViewController> buildHelpCenterOverview(std::vector<std::string> configurations);
    static int overviewsBuilt();
    HelpCenter() = delete;
};

struct Article {
    std::optional<std::string> title;
    /// HTML.
    std::optional<std::string> body;
};
struct FlatArticle {
    Article article;
};
/// One element of the articles list: a flat article, or something else the
/// service sent (`flatArticle` none).
struct HelpCenterItem {
    std::optional<FlatArticle> flatArticle;
};

class HelpCenterProvider {
public:
    static constexpr const char* articlesPath = "/api/v2/help_center/articles.json";
    static constexpr const char* errorDomain = "ZDKHelpCenterErrorDomain";
    using Completion = std::function<void(std::optional<std::vector<HelpCenterItem>>, std::optional<Error>)>;

    /// One call of `completion` on the main queue: the list (none when the
    /// reply has no "articles" array), or the error (no instance, transport
    /// failure, a status other than 200, a body that is not a JSON object).
    void getFlatArticles(Completion completion) const;
    /// Requests made so far.
    static int requests();
};

}  // namespace platform::services::zendesk
