/*
 * Keeps an in-memory record of what the app asks of support, chat and the help centre, so that it
 * can be read back later. Setters store values in one process-wide state guarded by a single
 * mutex, and getters return copies made under that lock. Many calls are also logged, and logging
 * happens before the lock is taken. Chat and help centre screens are plain one-label pages, while
 * fetching articles makes a real URL request that depends on the instance set earlier.
 */
#include "platform/services/Zendesk.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <mutex>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::services::zendesk {
namespace {

// A field added here also needs clearing in the reset hook below, or its value leaks from one run
// into the next. The mutex is not recursive, so code holding it must not call the public getters,
// which lock it again.
struct State {
    std::mutex mutex;
    std::optional<Zendesk::Instance> instance;
    bool support = false;
    bool anonymousIdentity = false;
    std::optional<std::string> chatKey;
    std::map<std::string, std::string> appearance;
    VisitorInfo visitor;
    std::vector<ChatConfiguration> chats;
    std::optional<std::string> themeColor;
    int overviews = 0;
    int articleRequests = 0;
};

// The lambda runs once, on first use, and C++ makes that initialisation thread-safe. The object is
// never deleted, so the raw pointer captured by the reset hook stays valid for the life of the
// process. The hook clears field by field because a struct holding a mutex cannot be assigned
// over.
State& zendeskState() {
    static State* s = [] {
        auto* made = new State;
        platform::registerResetHook("platform.services.Zendesk", [made] {
            std::lock_guard lock(made->mutex);
            made->instance.reset();
            made->support = false;
            made->anonymousIdentity = false;
            made->chatKey.reset();
            made->appearance.clear();
            made->visitor = {};
            made->chats.clear();
            made->themeColor.reset();
            made->overviews = 0;
            made->articleRequests = 0;
        });
        return made;
    }();
    return *s;
}

void zendeskLog(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("Zendesk", std::move(method), std::move(arguments));
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// A titled stand-in screen with one line of text.
class StandInScreen : public ui::ViewController {
public:
    StandInScreen(std::string identifier, std::string title, std::string text)
        : identifier_(std::move(identifier)), text_(std::move(text)) {
        setTitle(std::move(title));
    }
    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 812});
        root->setAccessibilityIdentifier(identifier_);
        auto line = std::make_shared<ui::Label>();
        // The label is 343 wide from x = 16, which leaves an equal margin of 16 on the right of
        // the 375-wide root.
        line->setFrame({16, 120, 343, 60});
        line->setNumberOfLines(0);
        line->setText(text_);
        root->addSubview(line);
        setView(root);
    }

private:
    std::string identifier_;
    std::string text_;
};

// One error domain carries two kinds of code: 1 to 3 for failures found in this code, and the HTTP
// status itself when the server answers with something other than 200.
Error helpCenterError(long code, std::string description) {
    return Error(HelpCenterProvider::errorDomain, code,
                 {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))}});
}

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A missing key, a JSON null or a number all become "no text". Without the type check,
    // get<std::string>() would throw on a non-string value.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void Zendesk::initialize(std::string appId, std::string clientId, std::string zendeskUrl) {
    // Logging has to come first, because the strings are moved into the instance below. A second
    // call replaces the instance but leaves the support flag as it was.
    zendeskLog("initialize", {inQuotes(appId), inQuotes(clientId), inQuotes(zendeskUrl)});
    std::lock_guard lock(zendeskState().mutex);
    zendeskState().instance = Instance{std::move(appId), std::move(clientId), std::move(zendeskUrl)};
}

std::optional<Zendesk::Instance> Zendesk::instance() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().instance;
}

void Zendesk::initializeSupport() {
    zendeskLog("Support.initialize");
    std::lock_guard lock(zendeskState().mutex);
    // Support turns on only when an instance already exists. A call made before
    // Zendesk::initialize is logged but changes nothing, so it has to be repeated afterwards.
    if (zendeskState().instance) zendeskState().support = true;
}

bool Zendesk::isSupportInitialized() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().support;
}

// The name and email are not stored. The log shows only whether each was given, and the flag is
// set even when both are absent.
void Zendesk::setAnonymousIdentity(std::optional<std::string> name, std::optional<std::string> email) {
    zendeskLog("setIdentity", {std::string("anonymous"), name ? "name: <redacted>" : "name: none",
                        email ? "email: <redacted>" : "email: none"});
    std::lock_guard lock(zendeskState().mutex);
    zendeskState().anonymousIdentity = true;
}

bool Zendesk::hasAnonymousIdentity() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().anonymousIdentity;
}

void Chat::initialize(std::string accountKey) {
    zendeskLog("Chat.initialize", {inQuotes(accountKey)});
    std::lock_guard lock(zendeskState().mutex);
    zendeskState().chatKey = std::move(accountKey);
}

std::optional<std::string> Chat::accountKey() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().chatKey;
}

void Chat::setAppearance(const std::string& view, const std::string& setting, std::string value) {
    std::lock_guard lock(zendeskState().mutex);
    // View and setting are joined with a dot, so "bar" and "color" become the key "bar.color".
    // Setting the same pair again overwrites the earlier value.
    zendeskState().appearance[view + "." + setting] = std::move(value);
}

std::map<std::string, std::string> Chat::appearance() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().appearance;
}

void Chat::updateVisitor(const std::function<void(VisitorInfo&)>& update) {
    // The callback edits a copy while the mutex is free, so it may call other functions here
    // without deadlocking. If it throws, the stored visitor is unchanged.
    VisitorInfo visitor = Chat::visitor();
    if (update) update(visitor);
    zendeskLog("Chat.updateVisitor", {visitor.email ? "email: <redacted>" : "email: none",
                               visitor.phoneNumber ? "phone: <redacted>" : "phone: none"});
    std::lock_guard lock(zendeskState().mutex);
    zendeskState().visitor = std::move(visitor);
}

VisitorInfo Chat::visitor() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().visitor;
}

void Chat::startChat(ui::NavigationController& navigation, const std::function<void(ChatConfiguration&)>& configure) {
    ChatConfiguration configuration;
    if (configure) configure(configuration);
    std::string tags;
    // The separator is added only once there is text, so tags a and b are logged as ["a", "b"] and
    // an empty list as [].
    for (const auto& tag : configuration.tags) tags += (tags.empty() ? "" : ", ") + inQuotes(tag);
    zendeskLog("Chat.startChat", {"[" + tags + "]", "phone: " + std::to_string(int(configuration.phoneField)),
                           "name: " + std::to_string(int(configuration.nameField)),
                           "email: " + std::to_string(int(configuration.emailField)),
                           "transcript: " + std::to_string(int(configuration.emailTranscriptAction))});
    {
        // The inner scope releases the mutex before the screen is pushed, so view code run by the
        // push can use this state freely.
        std::lock_guard lock(zendeskState().mutex);
        zendeskState().chats.push_back(configuration);
    }
    navigation.pushViewController(std::make_shared<StandInScreen>(chatScreenIdentifier, "Chat", "Chat with support"),
                                  false);
}

std::vector<ChatConfiguration> Chat::startedChats() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().chats;
}

void HelpCenter::setThemePrimaryColor(std::string colorDescription) {
    zendeskLog("HelpCenter.setThemePrimaryColor", {colorDescription});
    std::lock_guard lock(zendeskState().mutex);
    zendeskState().themeColor = std::move(colorDescription);
}

std::optional<std::string> HelpCenter::themePrimaryColor() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().themeColor;
}

std::shared_ptr<ui::ViewController> HelpCenter::buildHelpCenterOverview(std::vector<std::string> configurations) {
    // Only the number of configurations is recorded; their contents do not affect the screen that
    // is built.
    zendeskLog("HelpCenter.buildHelpCenterOverview", {std::to_string(configurations.size())});
    {
        std::lock_guard lock(zendeskState().mutex);
        ++zendeskState().overviews;
    }
    return std::make_shared<StandInScreen>(overviewScreenIdentifier, "Help Center", "Help Center");
}

int HelpCenter::overviewsBuilt() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().overviews;
}

int HelpCenterProvider::requests() {
    std::lock_guard lock(zendeskState().mutex);
    return zendeskState().articleRequests;
}

// The completion gets items on success, an error on failure, or neither when the reply has no
// usable article list. Callers must therefore handle both arguments being empty.
void HelpCenterProvider::getFlatArticles(Completion completion) const {
    auto deliver = [completion](std::optional<std::vector<HelpCenterItem>> items, std::optional<Error> error) {
        // Results go through the main queue even when the failure is known at once, so the
        // completion is queued rather than called directly from here. Capturing by value keeps it
        // alive until then.
        DispatchQueue::main().async([completion, items = std::move(items), error = std::move(error)] {
            if (completion) completion(items, error);
        });
    };
    // This copy is taken before the lock below, since Zendesk::instance() takes the same mutex. A
    // later initialize does not alter a request already being built.
    const auto instance = Zendesk::instance();
    {
        std::lock_guard lock(zendeskState().mutex);
        // Counts attempts, including those that fail below for want of an instance or a valid URL.
        ++zendeskState().articleRequests;
    }
    zendeskLog("HelpCenterProvider.getFlatArticles");
    auto url = instance ? URL::make(instance->zendeskUrl + articlesPath) : std::nullopt;
    if (!url) {
        deliver(std::nullopt, helpCenterError(1, "The help centre is not set up."));
        return;
    }
    auto task = net::URLSession::shared()->dataTask(
        URLRequest(*url), [deliver](std::optional<Data> data, std::optional<net::HTTPURLResponse> response,
                                    std::optional<Error> error) {
            // The order matters: a transport error is passed on unchanged, and the response must
            // be known to exist before its status is read. Only 200 is accepted, so a 404 yields
            // an error with code 404.
            if (error) return deliver(std::nullopt, *error);
            if (!response) return deliver(std::nullopt, helpCenterError(2, "The help centre gave no response."));
            if (response->statusCode() != 200) {
                return deliver(std::nullopt, helpCenterError(response->statusCode(),
                                                             "The help centre answered with status " +
                                                                 std::to_string(response->statusCode()) + "."));
            }
            // The conditional produces a temporary, which the const reference keeps alive until
            // the handler ends. A missing body is treated as zero bytes.
            const auto& bytes = data ? data->bytes() : std::vector<std::uint8_t>{};
            auto json = platform::parseJSONDocument(bytes);
            if (!json.is_object()) {
                return deliver(std::nullopt, helpCenterError(3, "The help centre's reply is not a JSON object."));
            }
            auto articles = json.find("articles");
            // A missing or non-array "articles" member reports neither items nor error, unlike an
            // empty array, which delivers an empty list.
            if (articles == json.end() || !articles->is_array()) return deliver(std::nullopt, std::nullopt);
            std::vector<HelpCenterItem> items;
            items.reserve(articles->size());
            for (const auto& element : *articles) {
                if (!element.is_object()) {
                    // A non-object element still adds an empty item, so positions in the result
                    // match those in the reply.
                    items.push_back({});
                    continue;
                }
                items.push_back({FlatArticle{Article{textMember(element, "title"), textMember(element, "body")}}});
            }
            deliver(std::move(items), std::nullopt);
        });
    // A URL session task starts suspended, so nothing is sent until this call.
    task->resume();
}

}  // namespace platform::services::zendesk
