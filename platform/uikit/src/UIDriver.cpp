#include "platform/uikit/UIDriver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "MainThread.hpp"
#include "TextEditing.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui::test {

void RuntimeDriverClock::runUntilIdle() { Runtime::settle(); }

void RuntimeDriverClock::advance(Clock::duration by) { Runtime::advance(by); }

Driver::Driver(std::shared_ptr<DriverClock> clock) : clock_(std::move(clock)) {}

namespace {

bool visible(const View& v) { return !v.isHidden() && v.alpha() >= 0.01; }

// Front to back: windows by level and order, and within a window the later
// subviews (presentations) first; each subtree in reading order.
std::vector<View*> searchRoots() {
    std::vector<View*> roots;
    auto windows = Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& subs = (*it)->subviews();
        for (auto s = subs.rbegin(); s != subs.rend(); ++s) roots.push_back(s->get());
    }
    return roots;
}

template <class F>
void walk(View* v, F&& visit) {
    if (!visible(*v)) return;
    visit(v);
    for (auto& s : v->subviews()) walk(s.get(), visit);
}

// The code point at the front of `text` (UTF-8) and its length in bytes;
// a byte that starts no valid sequence counts as itself.
std::pair<char32_t, std::size_t> frontCodePoint(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || length > text.size()) return {lead, 1};
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {lead, 1};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    return {point, length};
}

// Code points that draw as (or join, vary or tint) an emoji.
bool isEmojiPart(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == 0xFE0F || c == 0xFE0E || c == 0x200D || c == 0x20E3 ||
           c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 ||
           c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A text as a finder compares it: without the spaces around it, nor an
// emoji in front and the spaces after that.
std::string_view comparedText(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::string_view rest = text;
    bool emoji = false;
    while (!rest.empty()) {
        const auto [point, length] = frontCodePoint(rest);
        if (!isEmojiPart(point)) break;
        emoji = true;
        rest.remove_prefix(length);
    }
    if (!emoji) return text;
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    return rest.empty() ? text : rest;  // an emoji alone is its own text
}

bool textMatches(const View& v, std::string_view q) {
    const std::string_view query = comparedText(q);
    const std::string shown = v.displayText();
    if (comparedText(shown) == query) return true;
    const std::string label = v.accessibilityLabel();
    return !label.empty() && comparedText(label) == query;
}

}  // namespace

bool Finder::matches(const View& view) const {
    return kind_ == Kind::identifier ? view.accessibilityIdentifier() == value_ : textMatches(view, value_);
}

std::string Finder::description() const {
    return fmt::format("{} \"{}\"{}", kind_ == Kind::identifier ? "identifier" : "text", value_,
                       first_ ? " (first)" : nth_ > 0 ? fmt::format(" (number {})", nth_) : std::string());
}

namespace {

// The screen as a failure shows it: an empty screen says so.
std::string screenForMessage(const Driver& driver) {
    auto out = driver.screen();
    return out.empty() ? std::string("(no window is visible)\n") : out;
}

}  // namespace

void Driver::layoutAll() const {
    for (Window* w : Window::visibleWindows()) w->layoutIfNeeded();
}

std::string Driver::screen() const {
    layoutAll();
    std::string out;
    for (Window* w : Window::visibleWindows()) out += w->dump();
    return out;
}

View* Driver::find(const Finder& finder) const {
    auto all = findAll(finder);
    if (finder.position() > 0) return finder.position() <= all.size() ? all[finder.position() - 1] : nullptr;
    if (all.empty()) return nullptr;
    if (all.size() > 1 && !finder.takesFirst()) {
        std::string lines;
        for (View* v : all) lines += "  " + v->dumpLine() + "\n";
        throw DriverError(fmt::format("{} visible views match {} (use .first() to take the front one):\n{}Screen:\n{}",
                                      all.size(), finder.description(), lines, screenForMessage(*this)));
    }
    return all.front();
}

std::vector<View*> Driver::findAll(const Finder& finder) const {
    layoutAll();
    // A view that shows the text through its own subviews (a button and its
    // title label) is one match: the search does not go below a text match.
    std::vector<View*> found;
    std::function<void(View*)> visit = [&](View* v) {
        if (!visible(*v)) return;
        if (finder.matches(*v)) {
            found.push_back(v);
            if (finder.kind() == Finder::Kind::text) return;
        }
        for (auto& s : v->subviews()) visit(s.get());
    };
    for (View* root : searchRoots()) visit(root);
    return found;
}

View& Driver::element(const Finder& finder) const {
    if (View* v = find(finder)) return *v;
    throw DriverError(fmt::format("No visible view with {}. Screen:\n{}", finder.description(), screenForMessage(*this)));
}

std::string Driver::text(const Finder& finder) const { return element(finder).displayText(); }

ViewController* Driver::topViewController() const {
    Window* key = Window::keyWindow();
    return key ? key->topmostPresentedViewController() : nullptr;
}

AlertController* Driver::visibleAlert() const {
    auto windows = Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        ViewController* top = (*it)->topmostPresentedViewController();
        for (ViewController* c = top; c; c = c->presentingViewController()) {
            if (auto* alert = dynamic_cast<AlertController*>(c); alert && !alert->isBeingDismissed()) return alert;
        }
    }
    return nullptr;
}

std::vector<View*> Driver::accessibilityElements() const {
    layoutAll();
    std::vector<View*> out;
    std::function<void(View*)> visit = [&](View* v) {
        if (!visible(*v) || v->accessibilityElementsHidden) return;
        if (v->isAccessibilityElement()) {
            out.push_back(v);
            return;
        }
        if (!v->accessibilityElements.empty()) {
            for (auto& w : v->accessibilityElements)
                if (auto e = w.lock()) visit(e.get());
            return;
        }
        for (auto& s : v->subviews()) visit(s.get());
    };
    // A modal element hides everything beside it.
    View* modal = nullptr;
    for (View* root : searchRoots()) {
        walk(root, [&](View* v) {
            if (!modal && v->accessibilityViewIsModal) modal = v;
        });
    }
    if (modal) {
        visit(modal);
        return out;
    }
    auto windows = Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) visit(*it);
    return out;
}

Point Driver::screenCenter(View& v) const {
    const Rect b = v.bounds();
    const Point local{b.midX(), b.midY()};
    Point p = v.convert(local, nullptr);
    if (Window* w = v.window()) p = p + w->frame().origin;
    return p;
}

void Driver::checkHittable(View& v, Point point) const {
    if (!v.window()) throw DriverError(fmt::format("{} is not in a window", v.dumpLine()));
    View* hit = TouchInjector::hitTest(point);
    if (!hit) throw DriverError(fmt::format("Nothing can be touched at the centre of {}. Screen:\n{}", v.dumpLine(), screenForMessage(*this)));
    if (hit == &v || hit->isDescendant(&v)) return;
    // A view that takes no touches itself (a label in a button) is tapped
    // through the view around it, as long as the point is on it.
    if (v.isDescendant(hit) && v.pointInside(v.convertFrom(point - (v.window() ? v.window()->frame().origin : Point{}), nullptr)))
        return;
    throw DriverError(fmt::format("{} is covered by {} at ({},{}). Screen:\n{}", v.dumpLine(), hit->dumpLine(),
                                  formatNumber(point.x), formatNumber(point.y), screenForMessage(*this)));
}

namespace {

// A modal presentation or dismissal still running in a visible window.
bool modalTransitionRunning() {
    for (Window* w : Window::visibleWindows()) {
        for (auto c = w->rootViewController(); c; c = c->presentedViewController())
            if (c->isBeingPresented() || c->isBeingDismissed()) return true;
    }
    return false;
}

}  // namespace

void Driver::awaitModalTransitions() {
    // As the system's UI testing waits for the app to go idle before it
    // touches the screen: a finger lands once a running presentation or
    // dismissal has ended, not on a screen that is still arriving (which
    // refuses a dismissal) or leaving (which covers what is below it).
    constexpr auto step = std::chrono::milliseconds(10);
    constexpr auto limit = std::chrono::seconds(5);
    for (Clock::duration waited{}; waited < limit && modalTransitionRunning(); waited += step) advance(step);
}

namespace {

// Why a tap on `target` at the screen point does nothing the driver can
// tell of: the control it lands on is disabled, or the target is a control
// the touch does not reach (a view around it takes the touch, nothing there
// answers a tap). Nothing when a control or recognizer takes the touch, or
// when the driver cannot tell.
std::optional<std::string> ignoredTap(View& target, Point point) {
    View* hit = TouchInjector::hitTest(point);
    if (!hit) return std::nullopt;
    for (View* v = hit; v; v = v->superview()) {
        if (auto* control = dynamic_cast<Control*>(v)) {
            if (!control->isEnabled()) return fmt::format("{} is disabled", control->dumpLine());
            return std::nullopt;
        }
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled()) return std::nullopt;
        }
    }
    if (dynamic_cast<Control*>(&target) && hit != &target && !hit->isDescendant(&target)) {
        return fmt::format("the touch went to {} around it, and nothing there answers a tap", hit->dumpLine());
    }
    return std::nullopt;
}

}  // namespace

void Driver::tap(const Finder& q) {
    awaitModalTransitions();
    View& v = element(q);
    const Point p = screenCenter(v);
    checkHittable(v, p);
    lastTapIgnored_ = ignoredTap(v, p);
    TouchInjector::begin(p);
    TouchInjector::end(p);
    runUntilIdle();
}

void Driver::tapAt(Point p) {
    layoutAll();
    if (!TouchInjector::begin(p)) throw DriverError(fmt::format("Nothing to touch at ({},{})", p.x, p.y));
    TouchInjector::end(p);
    runUntilIdle();
}

void Driver::doubleTap(const Finder& q) {
    awaitModalTransitions();
    View& v = element(q);
    const Point p = screenCenter(v);
    checkHittable(v, p);
    TouchInjector::begin(p, 1);
    TouchInjector::end(p);
    TouchInjector::begin(p, 2);
    TouchInjector::end(p);
    runUntilIdle();
}

void Driver::longPress(const Finder& q, Clock::duration hold, int touches) {
    awaitModalTransitions();
    View& v = element(q);
    const Point p = screenCenter(v);
    checkHittable(v, p);
    longPressAt(p, hold, touches);
}

void Driver::longPressAt(Point p, Clock::duration hold, int touches) {
    touches = std::max(1, touches);
    std::vector<Point> fingers;
    for (int i = 0; i < touches; ++i) fingers.push_back({p.x + 20.0 * (i - (touches - 1) / 2.0), p.y});
    std::vector<std::optional<std::size_t>> down;
    TouchInjector::cancel();
    for (const Point& f : fingers) down.push_back(TouchInjector::addTouch(f));
    runUntilIdle();
    advance(hold);
    for (std::size_t i = 0; i < fingers.size(); ++i)
        if (down[i]) TouchInjector::endTouch(*down[i], fingers[i]);
    runUntilIdle();
}

void Driver::pan(const Finder& q, double dx, double dy, int steps) {
    View& v = element(q);
    const Point start = screenCenter(v);
    checkHittable(v, start);
    steps = std::max(1, steps);
    TouchInjector::begin(start);
    runUntilIdle();
    for (int i = 1; i <= steps; ++i) {
        advance(std::chrono::milliseconds(16));
        TouchInjector::move({start.x + dx * i / steps, start.y + dy * i / steps});
        runUntilIdle();
    }
    TouchInjector::end({start.x + dx, start.y + dy});
    runUntilIdle();
}

void Driver::drag(const Finder& q, const std::vector<Point>& offsets) {
    if (offsets.empty()) throw DriverError("drag: no offsets");
    View& v = element(q);
    const Point start = screenCenter(v);
    checkHittable(v, start);
    TouchInjector::begin(start);
    runUntilIdle();
    for (const Point& offset : offsets) {
        advance(std::chrono::milliseconds(16));
        TouchInjector::move({start.x + offset.x, start.y + offset.y});
        runUntilIdle();
    }
    TouchInjector::end({start.x + offsets.back().x, start.y + offsets.back().y});
    runUntilIdle();
}

void Driver::swipe(const Finder& q, unsigned direction) {
    double dx = 0, dy = 0;
    if (direction & SwipeDirection::right) dx = 120;
    if (direction & SwipeDirection::left) dx = -120;
    if (direction & SwipeDirection::down) dy = 120;
    if (direction & SwipeDirection::up) dy = -120;
    pan(q, dx, dy, 3);
}

namespace {
TextField* fieldIn(View& v) {
    if (auto* f = dynamic_cast<TextField*>(&v)) return f;
    if (auto* bar = dynamic_cast<SearchBar*>(&v)) return &bar->searchTextField();
    for (auto& s : v.subviews())
        if (auto* f = fieldIn(*s)) return f;
    return nullptr;
}
TextView* textViewIn(View& v) {
    if (auto* t = dynamic_cast<TextView*>(&v)) return t;
    for (auto& s : v.subviews())
        if (auto* t = textViewIn(*s)) return t;
    return nullptr;
}
}  // namespace

void Driver::type(const Finder& q, std::string_view text) {
    View& v = element(q);
    if (TextField* field = fieldIn(v)) {
        if (!field->isFirstResponder()) {
            if (!field->isEnabled()) throw DriverError(fmt::format("{} is disabled", field->dumpLine()));
            const Point p = screenCenter(*field);
            checkHittable(*field, p);
            TouchInjector::begin(p);
            TouchInjector::end(p);
            runUntilIdle();
        }
        if (!field->isFirstResponder()) throw DriverError(fmt::format("{} did not take the keyboard", field->dumpLine()));
        field->insertText(text);
        runUntilIdle();
        return;
    }
    if (TextView* tv = textViewIn(v)) {
        if (!tv->isFirstResponder() && !tv->becomeFirstResponder())
            throw DriverError(fmt::format("{} did not take the keyboard", tv->dumpLine()));
        tv->insertText(text);
        runUntilIdle();
        return;
    }
    throw DriverError(fmt::format("{} is not a text input", v.dumpLine()));
}

void Driver::deleteBackward(const Finder& q, int count) {
    View& v = element(q);
    if (TextField* field = fieldIn(v)) {
        for (int i = 0; i < count; ++i) field->deleteBackward();
    } else if (TextView* tv = textViewIn(v)) {
        for (int i = 0; i < count; ++i) tv->deleteBackward();
    } else {
        throw DriverError(fmt::format("{} is not a text input", v.dumpLine()));
    }
    runUntilIdle();
}

namespace {
TextField& focusedField() {
    auto* field = dynamic_cast<TextField*>(Responder::currentFirstResponder());
    if (!field) throw DriverError("no text field holds the keyboard");
    return *field;
}
}  // namespace

void Driver::typeKeys(std::string_view text) {
    for (const std::string& key : detail::characters(text)) {
        focusedField().insertText(key);
        runUntilIdle();
    }
}

void Driver::deleteKey(int count) {
    for (int i = 0; i < count; ++i) {
        focusedField().deleteBackward();
        runUntilIdle();
    }
}

void Driver::paste(std::string_view text) {
    focusedField().paste(text);
    runUntilIdle();
}

void Driver::pressReturn(const Finder& q) {
    View& v = element(q);
    TextField* field = fieldIn(v);
    if (!field) throw DriverError(fmt::format("{} is not a text field", v.dumpLine()));
    field->pressReturn();
    runUntilIdle();
}

void Driver::alertAction(std::string_view title) {
    AlertController* alert = visibleAlert();
    if (!alert) throw DriverError(fmt::format("No alert on screen. Screen:\n{}", screenForMessage(*this)));
    for (auto& action : alert->actions()) {
        if (action->title() != title) continue;
        if (!action->isEnabled()) throw DriverError(fmt::format("The alert action \"{}\" is disabled", title));
        Button* button = alert->buttonFor(*action);
        if (!button) throw DriverError(fmt::format("The alert action \"{}\" has no button", title));
        layoutAll();
        const Point p = screenCenter(*button);
        checkHittable(*button, p);
        const bool arriving = alert->isBeingPresented();
        const std::weak_ptr<Responder> tapped = alert->weak_from_this();
        TouchInjector::begin(p);
        TouchInjector::end(p);
        runUntilIdle();
        // A tap on an alert's button always closes it; an alert that stays
        // refused the tap (its presentation or another dismissal still runs).
        if (!tapped.expired() && visibleAlert() == alert) {
            throw DriverError(fmt::format("The alert stayed after \"{}\" was tapped: {} (settle first)", title,
                                          arriving ? "it is still being presented"
                                                   : "a presentation or dismissal is in progress"));
        }
        return;
    }
    std::string titles;
    for (auto& a : alert->actions()) titles += (titles.empty() ? "" : ", ") + a->title();
    throw DriverError(fmt::format("The alert has no action \"{}\" (actions: {})", title, titles));
}

void Driver::alertType(std::size_t index, std::string_view text) {
    AlertController* alert = visibleAlert();
    if (!alert) throw DriverError("No alert on screen");
    if (index >= alert->textFields().size())
        throw DriverError(fmt::format("The alert has {} text fields", alert->textFields().size()));
    TextField& field = *alert->textFields()[index];
    if (!field.isFirstResponder()) field.becomeFirstResponder();
    field.insertText(text);
    runUntilIdle();
}

TableView& Driver::tableNamed(const std::optional<Finder>& table) const {
    if (table) {
        View& v = element(*table);
        for (View* x = &v; x; x = x->superview())
            if (auto* t = dynamic_cast<TableView*>(x)) return *t;
        throw DriverError(fmt::format("{} is not in a table", v.dumpLine()));
    }
    layoutAll();
    TableView* found = nullptr;
    for (View* root : searchRoots()) {
        walk(root, [&](View* v) {
            if (!found) found = dynamic_cast<TableView*>(v);
        });
        if (found) break;
    }
    if (!found) throw DriverError(fmt::format("No table on screen. Screen:\n{}", screenForMessage(*this)));
    return *found;
}

std::vector<std::string> Driver::swipeActions(IndexPath row, const std::optional<Finder>& table) {
    TableView& t = tableNamed(table);
    auto titles = t.revealSwipeActions(row);
    runUntilIdle();
    return titles;
}

void Driver::swipeAction(IndexPath row, std::string_view title, const std::optional<Finder>& table) {
    TableView& t = tableNamed(table);
    auto titles = t.revealSwipeActions(row);
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
        std::string all;
        for (auto& s : titles) all += (all.empty() ? "" : ", ") + s;
        t.hideSwipeActions();
        throw DriverError(fmt::format("Row ({}, {}) has no swipe action \"{}\" (actions: {})", row.section, row.row,
                                      title, all.empty() ? "none" : all));
    }
    t.performSwipeAction(std::string(title));
    runUntilIdle();
}

void Driver::tapRow(IndexPath row, const std::optional<Finder>& table) {
    TableView& t = tableNamed(table);
    if (row.section < 0 || row.section >= t.numberOfSections() || row.row < 0 || row.row >= t.numberOfRows(row.section))
        throw DriverError(fmt::format("The table has no row ({}, {})", row.section, row.row));
    if (!t.cellForRow(row)) {
        t.scrollToRow(row, TableViewScrollPosition::middle, false);
        runUntilIdle();
    }
    layoutAll();
    auto cell = t.cellForRow(row);
    if (!cell) throw DriverError(fmt::format("Row ({}, {}) is not on screen", row.section, row.row));
    const Point p = screenCenter(*cell);
    checkHittable(*cell, p);
    TouchInjector::begin(p);
    TouchInjector::end(p);
    runUntilIdle();
}

ScrollView& Driver::scrollViewFor(View& v) const {
    for (View* x = &v; x; x = x->superview())
        if (auto* s = dynamic_cast<ScrollView*>(x)) return *s;
    throw DriverError(fmt::format("{} is not in a scroll view", v.dumpLine()));
}

void Driver::scroll(const Finder& q, Point offset) {
    ScrollView& sv = scrollViewFor(element(q));
    layoutAll();
    const Point from = sv.contentOffset();
    const double dx = from.x - offset.x, dy = from.y - offset.y;
    if (std::hypot(dx, dy) < 10) {
        sv.setContentOffset(offset, false);
        runUntilIdle();
        return;
    }
    // A finger from the middle of the visible part, moving against the offset.
    const Rect visibleRect = sv.bounds();
    Point start = sv.convert(Point{visibleRect.midX(), visibleRect.midY()}, nullptr);
    if (Window* w = sv.window()) start = start + w->frame().origin;
    const int steps = 10;
    TouchInjector::begin(start);
    runUntilIdle();
    for (int i = 1; i <= steps; ++i) {
        advance(std::chrono::milliseconds(16));
        TouchInjector::move({start.x + dx * i / steps, start.y + dy * i / steps});
        runUntilIdle();
    }
    // Hold still before lifting, so the drag ends without a fling.
    advance(std::chrono::milliseconds(100));
    TouchInjector::move({start.x + dx, start.y + dy});
    TouchInjector::end({start.x + dx, start.y + dy});
    runUntilIdle();
}

void Driver::keyboard(bool show, std::optional<double> height) {
    if (height) Keyboard::setHeight(height);
    if (show) Keyboard::show();
    else Keyboard::hide();
    runUntilIdle();
}

void Driver::runUntilIdle() { clock_->runUntilIdle(); }

void Driver::advance(Clock::duration by) { clock_->advance(by); }

bool Driver::atRest() const { return !modalTransitionRunning() && !detail::nextUIActivityDeadline(); }

void Driver::settle(Clock::duration limit, const std::function<bool(Clock::duration)>& mayMove) {
    const double limitSeconds = Clock::toSeconds(limit);
    const double start = detail::now();
    for (int i = 0; i < 100000; ++i) {
        runUntilIdle();
        auto next = detail::nextUIActivityDeadline();
        if (!next) {
            layoutAll();
            runUntilIdle();
            if (!detail::nextUIActivityDeadline()) return;
            continue;
        }
        if (*next - start > limitSeconds) {
            throw DriverError(fmt::format("The screen did not come to rest within {} s. Screen:\n{}",
                                          formatNumber(limitSeconds), screenForMessage(*this)));
        }
        const auto untilNext = Clock::fromSeconds(std::max(0.0, *next - detail::now()));
        if (mayMove && !mayMove(untilNext)) return;
        advance(untilNext);
    }
    throw DriverError("The screen did not come to rest");
}

Driver::TimeMark Driver::timeMark() const {
    const auto* clock = Runtime::manualClock();
    return {clock ? clock->scheduledCount() : 0, detail::uiActivityMark()};
}

Driver::Waiting Driver::waitingSince(const TimeMark& mark, Clock::duration horizon) const {
    Waiting waiting;
    const auto* clock = Runtime::manualClock();
    if (!clock) return waiting;
    const double now = detail::now();
    const double last = now + Clock::toSeconds(horizon);
    // Every animation is one clock deadline too: the others are what is left
    // once each animation's deadline is taken out.
    std::vector<double> timers;
    for (const auto deadline : clock->pendingDeadlinesSince(mark.timers)) {
        const double at = Clock::toSeconds(deadline.time_since_epoch());
        if (at <= last) timers.push_back(at);
    }
    for (const double at : detail::pendingUIActivityDeadlinesSince(mark.animations)) {
        if (at > last) continue;
        ++waiting.animations;
        waiting.animationsUntil = std::max(waiting.animationsUntil, Clock::fromSeconds(std::max(0.0, at - now)));
        const auto same = std::find_if(timers.begin(), timers.end(), [at](double t) { return std::abs(t - at) < 1e-6; });
        if (same != timers.end()) timers.erase(same);
    }
    waiting.timed = timers.size();
    if (!timers.empty()) {
        const auto [first, last] = std::minmax_element(timers.begin(), timers.end());
        waiting.timedNext = Clock::fromSeconds(std::max(0.0, *first - now));
        waiting.timedUntil = Clock::fromSeconds(std::max(0.0, *last - now));
    }
    return waiting;
}

}  // namespace platform::ui::test
