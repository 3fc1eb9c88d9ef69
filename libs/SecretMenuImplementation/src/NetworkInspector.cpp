/*
 * Records the outcome of HTTP requests while switched on and shows them on a screen of its own.
 * Starting installs an interceptor that turns each result into an entry, with its addresses cut
 * down, and hands it to the inspector's bounded list. Showing copies that list into a new screen,
 * presented over whatever is on top. One mutex guards the recorder, the gesture mode, the entries
 * and the reference to the screen, while interceptors are added and removed outside it. The
 * witness at the end offers all this as plain closures.
 */
#include "SecretMenuImplementation/NetworkInspector.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "SecretMenuImplementation/KeyWindow.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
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
    // The cast matters because `isalnum` is undefined for negative values, which bytes of
    // non-ASCII text can be where `char` is signed.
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
    // `copied` marks how much of the input has been dealt with, and `from` where the next search
    // begins. They differ only after a separator that turned out to have no scheme.
    std::size_t copied = 0;
    for (std::size_t from = 0;;) {
        const auto separator = text.find("://", from);
        if (separator == std::string_view::npos) break;
        auto start = separator;
        while (start > copied && isSchemeCharacter(text[start - 1])) --start;
        auto end = separator + 3;
        // Moving the search past the separator first guarantees progress when the next line skips
        // it. The skipped text is not lost: it goes out with the next piece copied.
        from = end;
        if (start == separator) continue;  // no scheme before it: not an address
        while (end < text.size() && !endsAddress(text[end])) ++end;
        shown.append(text.substr(copied, start - copied));
        // An address that does not parse is left out altogether, while the text on both sides of
        // it stays.
        if (auto url = platform::URL::make(std::string(text.substr(start, end - start)))) shown += shownAddress(*url);
        copied = from = end;
    }
    shown.append(text.substr(copied));
    return shown;
}

}  // namespace

// Holds its owner by reference, so the inspector must outlive every recorder that is still
// installed.
class HTTPTrafficInspector::Recorder final : public platform::net::Interceptor {
public:
    explicit Recorder(HTTPTrafficInspector& owner) : owner_(owner) {}
    void didReceive(const platform::URLRequest& request, const platform::net::TransportResult& result) override {
        // Addresses are cut down before the entry is made, so the stored list does not hold the
        // full request address.
        Entry entry{request.httpMethod(), shownAddress(request), std::nullopt, std::nullopt};
        if (result.response) entry.statusCode = result.response->statusCode();
        if (result.error) entry.error = shownErrorText(result.error->localizedDescription());
        owner_.record(std::move(entry));
    }

private:
    HTTPTrafficInspector& owner_;
};

namespace {

/// The inspector's screen: a title with the count, a close button and one
/// line per recorded request, oldest first, in a scroll view, in the colours
/// of the app's appearance, like the developer menu it opens from.
class InspectorScreen final : public platform::ui::ViewController {
public:
    // Works on its own copy of the entries, so requests recorded while the screen is open appear
    // only the next time it is shown.
    explicit InspectorScreen(std::vector<HTTPTrafficInspector::Entry> entries) : entries_(std::move(entries)) {}
    void viewDidLoad() override {
        namespace ui = platform::ui;
        view()->setAccessibilityIdentifier("networkInspector.screen");
        title_->setText("Network Inspector (" + std::to_string(entries_.size()) + ")");
        title_->setFont(ui::Font::systemFont(17, ui::FontWeight::semibold));
        title_->setAccessibilityTraits(ui::AccessibilityTrait::header);
        view()->addSubview(title_);
        close_->setTitle("Done");
        close_->titleLabel().setFont(ui::Font::systemFont(17, ui::FontWeight::semibold));
        close_->setAccessibilityIdentifier("networkInspector.close");
        // The screen owns this button, so a shared pointer to the screen captured here would keep
        // both alive.
        close_->addTarget([this](ui::Control&) { dismiss(true); }, ui::ControlEvent::touchUpInside);
        view()->addSubview(close_);
        for (const auto& entry : entries_) {
            auto line = std::make_shared<ui::Label>();
            // A status code takes precedence over an error, and "-" stands for a result with
            // neither.
            std::string outcome = entry.statusCode ? std::to_string(*entry.statusCode) : entry.error.value_or("-");
            line->setText(entry.method + " " + entry.url + " " + outcome);
            line->setFont(ui::Font::systemFont(13));
            // Zero means no limit on lines, so a long address wraps instead of being cut off.
            line->setNumberOfLines(0);
            list_->addSubview(line);
            lines_.push_back(line);
        }
        view()->addSubview(list_);
    }
    void viewDidLayoutSubviews() override {
        // The colours of the appearance the screen is shown in (set once
        // they change: setting them lays the screen out again).
        const auto traits = view()->traitCollection();
        if (view()->backgroundColor() != traits.systemBackgroundColor()) {
            view()->setBackgroundColor(traits.systemBackgroundColor());
            title_->setTextColor(traits.labelColor());
            close_->setTitleColor(traits.labelColor());
            for (const auto& line : lines_) line->setTextColor(traits.labelColor());
        }
        const auto bounds = view()->bounds();
        const auto safe = view()->safeAreaInsets();
        const double width = bounds.size.width;
        const double top = safe.top;
        // The button is at least 44 points wide. With a width of 390, no insets and a fitted width
        // of 40, it becomes 56 wide and starts at 326. The title then runs from 16 to 318, leaving
        // a gap of 8.
        const double closeWidth = std::max(44.0, close_->sizeThatFits({width, 44}).width + 16);
        close_->setFrame({{width - safe.right - 8 - closeWidth, top}, {closeWidth, 44}});
        title_->setFrame({{safe.left + 16, top}, {std::max(0.0, close_->frame().origin.x - safe.left - 24), 44}});
        const double listTop = top + 52;
        list_->setFrame({{0, listTop}, {width, std::max(0.0, bounds.size.height - listTop)}});
        const double lineWidth = std::max(0.0, width - safe.left - safe.right - 32);
        double y = 0;
        for (const auto& line : lines_) {
            // The huge height lets the label report what its wrapped text needs at this width;
            // short lines still get 20 points.
            const double height = std::max(20.0, line->sizeThatFits({lineWidth, 1e9}).height);
            line->setFrame({{safe.left + 16, y}, {lineWidth, height}});
            y += height + 8;
        }
        // Each line adds its height plus 8, so three lines of 20 give 84. The bottom inset is
        // added so that the last line can scroll clear of it.
        list_->setContentSize({width, y + safe.bottom});
    }

private:
    std::vector<HTTPTrafficInspector::Entry> entries_;
    std::shared_ptr<platform::ui::Label> title_ = std::make_shared<platform::ui::Label>();
    std::shared_ptr<platform::ui::Button> close_ = std::make_shared<platform::ui::Button>(platform::ui::ButtonType::system);
    std::shared_ptr<platform::ui::ScrollView> list_ = std::make_shared<platform::ui::ScrollView>();
    std::vector<std::shared_ptr<platform::ui::Label>> lines_;
};

}  // namespace

HTTPTrafficInspector::HTTPTrafficInspector() = default;

HTTPTrafficInspector& HTTPTrafficInspector::shared() {
    // The initialiser of a static runs once, even when threads race to it, so the reset hook is
    // registered a single time together with the instance.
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
        // A second start while recording does nothing, so requests are not recorded twice.
        if (recorder_) return;
        recorder_ = added = std::make_shared<Recorder>(*this);
    }
    // Called after the mutex is released, because a result reported meanwhile needs the same mutex
    // in `record`. The recorder is already stored by then, so that result is accepted.
    platform::net::addInterceptor(added);
}

void HTTPTrafficInspector::stop() {
    std::shared_ptr<Recorder> removed;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer out leaves `recorder_` null, so `record` refuses entries from here on
        // and a second stop finds nothing to remove. Entries recorded so far are kept.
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
    // A request that finishes after recording has stopped can still be reported, and is dropped
    // here.
    if (!recorder_) return;
    // A full list gives up its oldest entry: with room for three, adding D to A, B, C leaves B, C,
    // D.
    if (entries_.size() >= maxEntries) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
}

// The screen is held weakly, so one that was released counts as not shown, as does one that is
// alive but no longer presented.
bool HTTPTrafficInspector::isShown() const {
    std::lock_guard lock(mutex_);
    auto screen = screen_.lock();
    return screen && screen->presentingViewController();
}

void HTTPTrafficInspector::show() {
    // Nothing opens unless recording is on, and a repeated request does not stack a second screen.
    if (!isRecording() || isShown()) return;
    auto* top = topViewController(*platform::app::Application::shared());
    if (!top) return;
    // `entries` takes the mutex itself, so the copy is made before it is locked below.
    auto screen = std::make_shared<InspectorScreen>(entries());
    {
        std::lock_guard lock(mutex_);
        screen_ = screen;
    }
    top->present(screen, true);
}

void HTTPTrafficInspector::deviceShaken() {
    // Shaking opens the screen only in this mode. Starting through the live witness switches to
    // `custom`, after which a shake does nothing.
    if (gestureMode() == GestureMode::shake) show();
}

void HTTPTrafficInspector::reset() {
    // Must come before the lock, since `stop` takes the same mutex.
    stop();
    std::lock_guard lock(mutex_);
    mode_ = GestureMode::shake;
    entries_.clear();
    screen_.reset();
}

NetworkInspectorWitness NetworkInspectorWitness::live() {
    return NetworkInspectorWitness{
        [] {
            // The mode is set before recording starts, so a shake cannot open the screen once this
            // recording is running.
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
