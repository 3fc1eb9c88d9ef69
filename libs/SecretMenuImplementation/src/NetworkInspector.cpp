#include "SecretMenuImplementation/NetworkInspector.hpp"

#include <cctype>
#include <string_view>

#include "SecretMenuImplementation/KeyWindow.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace secretmenu {

namespace {

/// The address without what may carry a secret (credentials, query,
/// fragment); nothing readable is kept of an address that does not parse.
std::string shownAddress(const platform::URL& url) {
    auto components = platform::URLComponents::make(url);
    if (!components) return {};
    components->setUser(std::nullopt);
    components->setPassword(std::nullopt);
    components->setQuery(std::nullopt);
    components->setFragment(std::nullopt);
    return components->string().value_or(std::string());
}

std::string shownAddress(const platform::URLRequest& request) {
    return request.url() ? shownAddress(*request.url()) : std::string();
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool endsAddress(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

/// A failure's text with every address in it ("scheme://...", up to a space
/// or a quote) written as `shownAddress` writes it: transport errors name
/// the address that failed.
std::string shownErrorText(std::string_view text) {
    std::string shown;
    std::size_t copied = 0;
    for (std::size_t from = 0;;) {
        const auto separator = text.find("://", from);
        if (separator == std::string_view::npos) break;
        auto start = separator;
        while (start > copied && isSchemeCharacter(text[start - 1])) --start;
        auto end = separator + 3;
        from = end;
        if (start == separator) continue;  // no scheme before it: not an address
        while (end < text.size() && !endsAddress(text[end])) ++end;
        shown.append(text.substr(copied, start - copied));
        if (auto url = platform::URL::make(std::string(text.substr(start, end - start)))) shown += shownAddress(*url);
        copied = from = end;
    }
    shown.append(text.substr(copied));
    return shown;
}

}  // namespace

class HTTPTrafficInspector::Recorder final : public platform::net::Interceptor {
public:
    explicit Recorder(HTTPTrafficInspector& owner) : owner_(owner) {}
    void didReceive(const platform::URLRequest& request, const platform::net::TransportResult& result) override {
        Entry entry{request.httpMethod(), shownAddress(request), std::nullopt, std::nullopt};
        if (result.response) entry.statusCode = result.response->statusCode();
        if (result.error) entry.error = shownErrorText(result.error->localizedDescription());
        owner_.record(std::move(entry));
    }

private:
    HTTPTrafficInspector& owner_;
};

namespace {

/// The inspector's screen: one line per recorded request, oldest first.
class InspectorScreen final : public platform::ui::ViewController {
public:
    explicit InspectorScreen(std::vector<HTTPTrafficInspector::Entry> entries) : entries_(std::move(entries)) {}
    void viewDidLoad() override {
        view()->setAccessibilityIdentifier("networkInspector.screen");
        auto stack = std::make_shared<platform::ui::StackView>();
        stack->setAxis(platform::ui::LayoutAxis::vertical);
        stack->setFrame(view()->bounds());
        auto title = std::make_shared<platform::ui::Label>();
        title->setText("Network Inspector (" + std::to_string(entries_.size()) + ")");
        stack->addArrangedSubview(title);
        for (const auto& entry : entries_) {
            auto line = std::make_shared<platform::ui::Label>();
            std::string outcome = entry.statusCode ? std::to_string(*entry.statusCode) : entry.error.value_or("-");
            line->setText(entry.method + " " + entry.url + " " + outcome);
            stack->addArrangedSubview(line);
        }
        view()->addSubview(stack);
    }

private:
    std::vector<HTTPTrafficInspector::Entry> entries_;
};

}  // namespace

HTTPTrafficInspector::HTTPTrafficInspector() = default;

HTTPTrafficInspector& HTTPTrafficInspector::shared() {
    static HTTPTrafficInspector& inspector = []() -> HTTPTrafficInspector& {
        static HTTPTrafficInspector instance;
        platform::registerResetHook("secretmenu.httpTrafficInspector", [] { instance.reset(); });
        return instance;
    }();
    return inspector;
}

HTTPTrafficInspector::GestureMode HTTPTrafficInspector::gestureMode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void HTTPTrafficInspector::setGestureMode(GestureMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void HTTPTrafficInspector::start() {
    std::shared_ptr<Recorder> added;
    {
        std::lock_guard lock(mutex_);
        if (recorder_) return;
        recorder_ = added = std::make_shared<Recorder>(*this);
    }
    platform::net::addInterceptor(added);
}

void HTTPTrafficInspector::stop() {
    std::shared_ptr<Recorder> removed;
    {
        std::lock_guard lock(mutex_);
        removed = std::move(recorder_);
    }
    if (removed) platform::net::removeInterceptor(removed);
}

bool HTTPTrafficInspector::isRecording() const {
    std::lock_guard lock(mutex_);
    return recorder_ != nullptr;
}

std::vector<HTTPTrafficInspector::Entry> HTTPTrafficInspector::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void HTTPTrafficInspector::record(Entry entry) {
    std::lock_guard lock(mutex_);
    if (!recorder_) return;
    if (entries_.size() >= maxEntries) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
}

bool HTTPTrafficInspector::isShown() const {
    std::lock_guard lock(mutex_);
    auto screen = screen_.lock();
    return screen && screen->presentingViewController();
}

void HTTPTrafficInspector::show() {
    if (!isRecording() || isShown()) return;
    auto* top = topViewController(*platform::app::Application::shared());
    if (!top) return;
    auto screen = std::make_shared<InspectorScreen>(entries());
    {
        std::lock_guard lock(mutex_);
        screen_ = screen;
    }
    top->present(screen, true);
}

void HTTPTrafficInspector::deviceShaken() {
    if (gestureMode() == GestureMode::shake) show();
}

void HTTPTrafficInspector::reset() {
    stop();
    std::lock_guard lock(mutex_);
    mode_ = GestureMode::shake;
    entries_.clear();
    screen_.reset();
}

NetworkInspectorWitness NetworkInspectorWitness::live() {
    return NetworkInspectorWitness{
        [] {
            HTTPTrafficInspector::shared().setGestureMode(HTTPTrafficInspector::GestureMode::custom);
            HTTPTrafficInspector::shared().start();
        },
        [] { HTTPTrafficInspector::shared().stop(); }, [] { HTTPTrafficInspector::shared().show(); },
        [] { return HTTPTrafficInspector::shared().isRecording(); }};
}

NetworkInspectorWitness NetworkInspectorWitness::noop() {
    return NetworkInspectorWitness{[] {}, [] {}, [] {}, [] { return false; }};
}

}  // namespace secretmenu
