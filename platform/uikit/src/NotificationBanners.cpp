/*
 * Shows short notices inside the app, one at a time, in a small window above the rest. A notice
 * goes into the waiting queue; next moves the front one into current and draws it, and a tap, an
 * upward swipe or the timer ends it through finish, which lets the next one in. All of this shares
 * one State, which exists only after install and goes away on reset, so the public calls check for
 * it first. The showing number ties callbacks to their banner and turns late ones into no-ops.
 */
#include "platform/uikit/NotificationBanners.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {
namespace banners {
namespace {

// The banner's measures, in points.
constexpr double kSideMargin = 8;
constexpr double kTopGap = 4;
constexpr double kPadding = 14;
constexpr double kHeaderTop = 12;
constexpr double kIconSide = 20;
constexpr double kHeaderHeight = 20;
constexpr double kTimeWidth = 36;
constexpr double kTextGap = 6;
constexpr double kBottomPadding = 12;
constexpr double kCornerRadius = 14;

struct Queued {
    NotificationBannerContent content;
    std::function<void()> opened;
};

// While a banner is up, current holds its content and action and window holds what is on screen;
// takeDown clears both together.
struct State {
    std::shared_ptr<Window> window;
    std::optional<Queued> current;
    std::deque<Queued> waiting;
    // Which showing a timer belongs to: a banner gone early leaves its
    // timer behind.
    std::uint64_t showing = 0;
};

// Returns the slot itself, which may hold null: before install, and again after the reset hook has
// run. The slot is allocated once and never freed, so the hook's pointer to it stays valid.
std::unique_ptr<State>& state() {
    static auto* slot = [] {
        auto* s = new std::unique_ptr<State>;
        registerResetHook("platform.ui.NotificationBanners", [s] { s->reset(); });
        return s;
    }();
    return *slot;
}

std::string appName() {
    // The display name is preferred. A key that is missing, is not a string or is empty falls
    // through to the next one, and then to the fixed fallback.
    for (const auto key : {"CFBundleDisplayName", "CFBundleName"}) {
        if (const auto* value = Bundle::main()->object(key)) {
            if (const auto* text = value->get_if<std::string>(); text && !text->empty()) return *text;
        }
    }
    return "App";
}

// Whether a text reads from right to left: its first letter of a strong
// direction is Hebrew, Arabic or another right-to-left script.
bool readsRightToLeft(std::string_view text) {
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, length, c);
        // U8_NEXT gives a negative value for malformed bytes but has already moved i past them, so
        // going on cannot loop forever.
        if (c < 0) continue;
        const auto direction = u_charDirection(c);
        // The first strong letter decides. Digits, spaces and punctuation match neither test and
        // are passed over, so "12: abc" is settled by the a; a text with no strong letter counts
        // as left to right.
        if (direction == U_LEFT_TO_RIGHT) return false;
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

struct Palette {
    Color background;
    Color text;
    Color secondary;
};

Palette palette() {
    if (Screen::userInterfaceStyle() == UserInterfaceStyle::dark) {
        return {Color(0.17, 0.17, 0.18), Color::white(), Color(0.70, 0.70, 0.74)};
    }
    return {Color(0.96, 0.96, 0.97), Color::black(), Color(0.36, 0.36, 0.40)};
}

std::shared_ptr<Label> makeLabel(std::string_view id, const std::string& text, Font font, Color color, int lines) {
    auto label = std::make_shared<Label>();
    label->setAccessibilityIdentifier(std::string(id));
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(LineBreakMode::byTruncatingTail);
    label->setText(text);
    // The alignment follows each text's own script, so a right-to-left title can sit above a
    // left-to-right body. A caller that wants a fixed side sets it after this call, as the time
    // label does.
    label->textAlignment = readsRightToLeft(text) ? TextAlignment::right : TextAlignment::left;
    return label;
}

// Declared ahead because the gesture handlers in makeBanner call finish, and finish calls next,
// before either is defined.
void finish(std::uint64_t showing, bool runAction);
void next();

// The banner's view: the header row, then the texts that are not empty.
std::shared_ptr<View> makeBanner(const NotificationBannerContent& content, double width) {
    const auto colors = palette();
    auto banner = std::make_shared<View>();
    banner->setAccessibilityIdentifier(std::string(NotificationBanners::identifier));
    banner->setBackgroundColor(colors.background);
    banner->layer().setCornerRadius(kCornerRadius);
    banner->setClipsToBounds(true);

    const auto name = appName();
    auto icon = std::make_shared<ImageView>(Image::named("AppIcon"));
    icon->setAccessibilityIdentifier("NotificationBannerIcon");
    icon->setAccessibilityLabel(name);
    icon->contentMode = ContentMode::scaleAspectFit;
    icon->layer().setCornerRadius(5);
    icon->setClipsToBounds(true);
    icon->setFrame({kPadding, kHeaderTop, kIconSide, kIconSide});
    banner->addSubview(icon);

    std::string upper = name;
    // Only ASCII letters are raised. Bytes from 0x80 up are parts of multibyte UTF-8 characters,
    // and changing them one by one would break the text: "Café" becomes "CAFé".
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return char(c < 0x80 ? std::toupper(c) : c); });
    // The name takes what the icon and the time leave over. For a banner 359 wide, headerX is 14 +
    // 20 + 8 = 42 and the name gets 359 - 42 - 14 - 36 = 267.
    const double headerX = kPadding + kIconSide + 8;
    auto app = makeLabel("NotificationBannerApp", upper, Font::systemFont(13), colors.secondary, 1);
    app->setFrame({headerX, kHeaderTop, width - headerX - kPadding - kTimeWidth, kHeaderHeight});
    banner->addSubview(app);
    auto time = makeLabel("NotificationBannerTime", "now", Font::systemFont(13), colors.secondary, 1);
    time->textAlignment = TextAlignment::right;
    time->setFrame({width - kPadding - kTimeWidth, kHeaderTop, kTimeWidth, kHeaderHeight});
    banner->addSubview(time);

    double y = kHeaderTop + kHeaderHeight + kTextGap;
    const double textWidth = width - 2 * kPadding;
    // Captures y by reference, so the order of the calls below is the order on screen. An empty
    // text still gets its label, hidden and with no height, and does not move y.
    const auto place = [&](std::string_view id, const std::string& text, Font font, int lines) {
        auto label = makeLabel(id, text, std::move(font), colors.text, lines);
        if (text.empty()) {
            label->setHidden(true);
            label->setFrame({kPadding, y, textWidth, 0});
        } else {
            // The height offered is far more than a banner needs, so the limit on lines decides
            // the result.
            const double height = label->sizeThatFits({textWidth, 10000}).height;
            label->setFrame({kPadding, y, textWidth, height});
            y += height + 2;
        }
        banner->addSubview(label);
    };
    place("NotificationBannerTitle", content.title, Font::systemFont(15, FontWeight::semibold), 1);
    place("NotificationBannerSubtitle", content.subtitle, Font::systemFont(15, FontWeight::semibold), 1);
    place("NotificationBannerBody", content.body, Font::systemFont(15), NotificationBanners::bodyLines);
    // Takes back the gap of 2 after the last text. Text starts at y 38; a title 18 high and a body
    // 36 high bring y to 96, which makes the banner 106 high. There is a gap to take back because
    // show refuses content with no text.
    const double height = y - 2 + kBottomPadding;
    banner->setFrame({0, 0, width, height});

    // A tap opens it; a swipe up puts it away. Both after the touch, which
    // the banner's window must outlive.
    const auto showing = state()->showing;
    auto tap = std::make_shared<TapGestureRecognizer>([showing](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::ended) DispatchQueue::main().async([showing] { finish(showing, true); });
    });
    banner->addGestureRecognizer(tap);
    auto swipe = std::make_shared<SwipeGestureRecognizer>([showing](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::ended) DispatchQueue::main().async([showing] { finish(showing, false); });
    });
    swipe->direction = SwipeDirection::up;
    banner->addGestureRecognizer(swipe);
    return banner;
}

void draw(const NotificationBannerContent& content) {
    auto& s = *state();
    const Rect screen = Screen::bounds();
    const double width = screen.size.width - 2 * kSideMargin;
    // Must come before makeBanner, whose gesture handlers read the number for this banner from the
    // state.
    ++s.showing;
    auto banner = makeBanner(content, width);
    const double top = Screen::safeAreaInsets().top + kTopGap;
    s.window = std::make_shared<Window>(Rect{kSideMargin, top, width, banner->frame().size.height});
    s.window->setWindowLevel(WindowLevels::alert + 2);
    s.window->setBackgroundColor(std::nullopt);
    // No controller of its own: the app's screen stays the screen in front.
    s.window->addSubview(banner);
    // Shown without becoming key: the app's window keeps the keyboard focus.
    s.window->setHidden(false);
    // This timer is not cancelled when the banner goes early. It carries its own number: if banner
    // 3 is swiped away and banner 4 is up, the timer of 3 finds 4 and does nothing.
    DispatchQueue::main().asyncAfter(DispatchTime::now() + NotificationBanners::displaySeconds,
                                     [showing = s.showing] { finish(showing, false); });
}

// Does nothing when no banner is up. It destroys the current entry, including its action, so a
// caller that still needs the action has to move it out first.
void takeDown() {
    auto& s = *state();
    if (s.window) {
        s.window->setHidden(true);
        s.window.reset();
    }
    s.current.reset();
}

// The banner of this showing goes (opened or not), and the next one shows;
// nothing when it has gone already.
void finish(std::uint64_t showing, bool runAction) {
    auto& slot = state();
    // The check on current is needed besides the number, because a withdrawn banner with no
    // successor leaves the number as it was.
    if (!slot || !slot->current || slot->showing != showing) return;
    auto opened = std::move(slot->current->opened);
    takeDown();
    next();
    // The action runs last, when the state is settled and the next banner is up, so it may itself
    // show or withdraw banners.
    if (runAction && opened) opened();
}

// Needs an installed state. It is harmless to call at any time after that, as it leaves a banner
// that is already up in place.
void next() {
    auto& s = *state();
    if (s.current || s.waiting.empty()) return;
    s.current = std::move(s.waiting.front());
    s.waiting.pop_front();
    draw(s.current->content);
}

}  // namespace
}  // namespace banners

using banners::state;

// Installing again keeps the state there is, with its banner and queue.
void NotificationBanners::install() {
    auto& s = state();
    if (!s) s = std::make_unique<banners::State>();
}

bool NotificationBanners::isInstalled() { return state() != nullptr; }

// False means not installed or no text at all. True means the notice was accepted, though a later
// flood can still push it out of the queue unseen.
bool NotificationBanners::show(NotificationBannerContent content, std::function<void()> opened) {
    auto& slot = state();
    if (!slot) return false;
    if (content.title.empty() && content.subtitle.empty() && content.body.empty()) return false;
    // Added before trimming, so the newest survives and the oldest go. With no banner up, one
    // extra may wait, because next takes one out straight away: with a maxWaiting of 3, four may
    // stand here for a moment.
    slot->waiting.push_back({std::move(content), std::move(opened)});
    // Of a flood, the latest wait.
    while (slot->waiting.size() > maxWaiting + (slot->current ? 0 : 1)) slot->waiting.pop_front();
    banners::next();
    return true;
}

void NotificationBanners::withdraw(std::string_view identifier) {
    auto& slot = state();
    if (!slot) return;
    // Waiting entries go first, so that next cannot bring up another notice with the same
    // identifier. Their actions are dropped without being run.
    std::erase_if(slot->waiting, [&](const banners::Queued& q) { return q.content.identifier == identifier; });
    if (slot->current && slot->current->content.identifier == identifier) {
        banners::takeDown();
        banners::next();
    }
}

void NotificationBanners::withdrawAll() {
    auto& slot = state();
    if (!slot) return;
    // Clears the queue before taking the banner down, and does not call next, so nothing follows.
    slot->waiting.clear();
    banners::takeDown();
}

std::optional<NotificationBannerContent> NotificationBanners::shown() {
    auto& slot = state();
    if (!slot || !slot->current) return std::nullopt;
    return slot->current->content;
}

std::optional<Rect> NotificationBanners::shownFrame() {
    auto& slot = state();
    if (!slot || !slot->current || !slot->window) return std::nullopt;
    return slot->window->frame();
}

std::size_t NotificationBanners::waiting() {
    auto& slot = state();
    return slot ? slot->waiting.size() : 0;
}

}  // namespace platform::ui
