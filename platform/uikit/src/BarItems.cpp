// Bar button items, navigation items and tab bar items.
#include <algorithm>

#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/TabBarItem.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

// Builds the items that bars show and passes news of their changes upward. The factory functions
// fill a new item's fields directly and hand back a shared pointer. A navigation item keeps a left
// and a right list of bar button items and puts its own callback into their onChange, so a change
// reported by a button reaches the navigation item's listener. Text attributes are kept per state
// in small tables, and tab bar items fall back to one shared appearance object when they have none
// of their own.
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action = std::move(action);
    return item;
}

// The text of a system item is not stored here: title_ stays empty and displayTitle() derives it
// from system_. A close item gets an image as well, so it has both a glyph and the text "Close".
std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->system_ = system;
    item->action = std::move(action);
    if (system == BarButtonSystemItem::done || system == BarButtonSystemItem::save) item->style_ = BarButtonItemStyle::done;
    if (system == BarButtonSystemItem::close) item->image_ = Image::systemNamed("xmark");
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

// An explicit title wins. Without a system item the same early return hands back the empty title_,
// so system_ is known to hold a value when the switch dereferences it.
std::string BarButtonItem::displayTitle() const {
    if (!title_.empty() || !system_) return title_;
    switch (*system_) {
        case BarButtonSystemItem::done: return "Done";
        case BarButtonSystemItem::cancel: return "Cancel";
        case BarButtonSystemItem::edit: return "Edit";
        case BarButtonSystemItem::save: return "Save";
        case BarButtonSystemItem::add: return "Add";
        case BarButtonSystemItem::compose: return "Compose";
        case BarButtonSystemItem::reply: return "Reply";
        case BarButtonSystemItem::action: return "Share";
        case BarButtonSystemItem::organize: return "Organize";
        case BarButtonSystemItem::bookmarks: return "Bookmarks";
        case BarButtonSystemItem::search: return "Search";
        case BarButtonSystemItem::refresh: return "Refresh";
        case BarButtonSystemItem::stop: return "Stop";
        case BarButtonSystemItem::camera: return "Camera";
        case BarButtonSystemItem::trash: return "Delete";
        case BarButtonSystemItem::play: return "Play";
        case BarButtonSystemItem::pause: return "Pause";
        case BarButtonSystemItem::rewind: return "Rewind";
        case BarButtonSystemItem::fastForward: return "Fast Forward";
        case BarButtonSystemItem::undo: return "Undo";
        case BarButtonSystemItem::redo: return "Redo";
        case BarButtonSystemItem::close: return "Close";
        // Spaces carry no text, so accessibilityLabel() moves on to the image name for them.
        case BarButtonSystemItem::flexibleSpace:
        case BarButtonSystemItem::fixedSpace: return {};
    }
    return {};
}

// Tries the explicit label, then the title, then the image's name. A label that was set to an
// empty string still wins, because the test is for presence and not for content.
std::string BarButtonItem::accessibilityLabel() const {
    if (label_) return *label_;
    if (auto t = displayTitle(); !t.empty()) return t;
    return image_ ? image_->name() : std::string();
}

// The state is used directly as an index from 0 to 4. A larger value stores nothing, yet changed()
// still runs.
void BarButtonItem::setTitleTextAttributes(TextAttributes attributes, unsigned state) {
    if (state < 5) attributes_[state] = std::move(attributes);
    changed();
}

std::optional<TextAttributes> BarButtonItem::titleTextAttributes(unsigned state) const {
    return state < 5 ? attributes_[state] : std::nullopt;
}

void BarButtonItem::perform() {
    if (enabled_ && action) {
        auto run = action;  // the action may replace itself
        run();
    }
}

// --- NavigationItem -------------------------------------------------------------

void NavigationItem::changed() {
    if (onChange) onChange();
}

// The button may outlive this navigation item, and the callback holds a plain this. It therefore
// checks the weak token before touching the object. A button has one onChange slot, so watching it
// replaces the callback that was there.
void NavigationItem::watch(const std::shared_ptr<BarButtonItem>& item) {
    if (!item) return;
    std::weak_ptr<int> alive = alive_;
    item->onChange = [alive, this] {
        if (alive.lock()) changed();
    };
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return right_.empty() ? nullptr : right_.front();
}

// A null item becomes an empty list, which clears the left side. The list setter does the hooking
// and the notification.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items), animated);
}

// The new list is stored and hooked up before changed() runs, so a listener that reads the items
// back sees the new ones. The animation flag is ignored.
void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    left_ = std::move(items);
    for (auto& i : left_) watch(i);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    right_ = std::move(items);
    for (auto& i : right_) watch(i);
    changed();
}

// --- TabBarItem -------------------------------------------------------------------

void TabBarItem::setTitleTextAttributes(TextAttributes attributes, unsigned state) {
    if (state < 5) attributes_[state] = std::move(attributes);
    changed();
}

// The range check comes first because both tables are indexed by state. The shared appearance is
// read at each call, so a later change to it shows in items without their own value.
std::optional<TextAttributes> TabBarItem::titleTextAttributes(unsigned state) const {
    if (state >= 5) return std::nullopt;
    return attributes_[state] ? attributes_[state] : appearance().titleTextAttributes[state];
}

// The initialiser runs once, at first use, and registers the reset hook then. The hook assigns a
// fresh value to the same object, so references handed out earlier stay valid after a reset.
TabBarItemProxy& TabBarItem::appearance() {
    static TabBarItemProxy proxy = [] {
        registerResetHook("platform.ui.tabBarItemAppearance", [] { appearance() = TabBarItemProxy{}; });
        return TabBarItemProxy{};
    }();
    return proxy;
}

}  // namespace platform::ui
