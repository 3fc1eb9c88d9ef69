/*
 * Keeps track of the windows, which of them is key, and the root controller each one shows. One
 * registry holds plain pointers that the constructor adds and the destructor removes. Hiding or
 * destroying the key window hands key status back to an earlier one that is still visible. Root
 * changes and visibility changes begin an appearance transition at once and end it in a task
 * posted to the main thread.
 */
#include "platform/uikit/Window.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {
namespace {
struct WindowRegistry {
    std::vector<Window*> all;
    Window* key = nullptr;
    // The windows made key before the current one, oldest first.
    std::vector<Window*> previousKeys;
    std::uint64_t shown = 0;
};
WindowRegistry& windowRegistry();

/// The test world's reset: no window is shown or key any more, and each one
/// lets go of its root controller, so a window kept alive only by what it
/// shows (an alert that holds its own window) is released. A window that
/// someone else holds stays, hidden and empty.
void hideAndReleaseEveryWindow() {
    auto& r = windowRegistry();
    // Strong references are gathered before any root is released: a window destroyed during the
    // loop over the registry would erase itself from the vector being walked.
    std::vector<std::shared_ptr<Window>> held;
    for (Window* window : r.all) {
        if (auto shared = std::static_pointer_cast<Window>(window->weak_from_this().lock())) held.push_back(shared);
    }
    // Key and history are emptied before the windows are hidden, so didChangeHidden finds no key
    // to resign and no earlier window to restore.
    r.key = nullptr;
    r.previousKeys.clear();
    for (auto& window : held) {
        window->setHidden(true);
        window->setRootViewController(nullptr);
    }
}

WindowRegistry& windowRegistry() {
    // Made on first use, which also registers the reset hook once, and never deleted, so a window
    // destroyed during program exit can still reach it.
    static WindowRegistry* r = [] {
        auto* made = new WindowRegistry();
        registerResetHook("platform.ui.windows", hideAndReleaseEveryWindow);
        return made;
    }();
    return *r;
}
}  // namespace

Window::Window() : Window(Screen::bounds()) {}

Window::Window(Rect frame) : View(frame) {
    setHidden(true);
    windowRegistry().all.push_back(this);
}

Window::~Window() {
    auto& r = windowRegistry();
    // Both lists hold plain pointers, so this window must leave them before its memory goes.
    r.all.erase(std::remove(r.all.begin(), r.all.end(), this), r.all.end());
    r.previousKeys.erase(std::remove(r.previousKeys.begin(), r.previousKeys.end(), this), r.previousKeys.end());
    if (r.key == this) {
        r.key = nullptr;
        restorePreviousKey();
    }
}

void Window::restorePreviousKey() {
    // As the system does when the key window goes (an alert's own window
    // closing): the window key before it, still shown, is key again.
    auto& r = windowRegistry();
    // Entries are popped newest first, and hidden ones are dropped for good. With A, B in the list
    // and B hidden, B is discarded and A becomes key. The caller clears the key first, so it stays
    // null if nobody qualifies.
    while (!r.previousKeys.empty()) {
        Window* previous = r.previousKeys.back();
        r.previousKeys.pop_back();
        if (previous == this || previous->isHidden()) continue;
        r.key = previous;
        previous->becomeKey();
        return;
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    detail::checkMainThread("Window.setRootViewController");
    if (controller == root_) return;
    const bool visible = !isHidden();
    auto old = root_;
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        if (old->view_ && old->view_->superview() == this) old->view_->removeFromSuperview();
        // The task holds the old controller strongly, since the window drops its own reference
        // just below and the transition must still be ended.
        if (visible) detail::postToMain([old] { old->endAppearanceTransition(); });
    }
    root_ = std::move(controller);
    if (!root_) return;
    auto view = root_->view();
    view->setFrame(bounds());
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    if (visible) root_->beginAppearanceTransition(true, false);
    // Index 0 puts the root view before the window's other subviews.
    insertSubview(view, std::size_t(0));
    if (visible) {
        // Held weakly, so a pending task doesn't keep alive a controller that has been replaced
        // meanwhile.
        std::weak_ptr<ViewController> weak = root_;
        detail::postToMain([weak] {
            if (auto r = weak.lock()) r->endAppearanceTransition();
        });
    }
}

void Window::showRoot(bool appearing) {
    if (!root_) return;
    root_->beginAppearanceTransition(appearing, false);
    if (appearing) {
        auto view = root_->view();
        if (view->superview() != this) {
            view->setFrame(bounds());
            insertSubview(view, std::size_t(0));
        }
    }
    std::weak_ptr<ViewController> weak = root_;
    detail::postToMain([weak] {
        if (auto r = weak.lock()) r->endAppearanceTransition();
    });
}

void Window::didChangeHidden() {
    auto& r = windowRegistry();
    // Each showing takes a new, higher number, so a window hidden and shown again sorts after
    // others on its level.
    if (!isHidden()) shownOrder_ = ++r.shown;
    if (isHidden() && r.key == this) {
        r.key = nullptr;
        resignKey();
        restorePreviousKey();
    }
    showRoot(!isHidden());
}

void Window::makeKeyAndVisible() {
    makeKey();
    setHidden(false);
}

void Window::makeKey() {
    detail::checkMainThread("Window.makeKey");
    auto& r = windowRegistry();
    if (r.key == this) return;
    Window* old = r.key;
    r.key = this;
    // Taking this window out of the history keeps it from being both key and a previous key. With
    // A, B in the list and C key, making A key leaves B, C.
    r.previousKeys.erase(std::remove(r.previousKeys.begin(), r.previousKeys.end(), this), r.previousKeys.end());
    if (old) {
        r.previousKeys.push_back(old);
        old->resignKey();
    }
    becomeKey();
}

bool Window::isKeyWindow() const { return windowRegistry().key == this; }

ViewController* Window::topmostPresentedViewController() const {
    return root_ ? root_->topmostPresented() : nullptr;
}

Window* Window::keyWindow() { return windowRegistry().key; }

std::vector<Window*> Window::visibleWindows() {
    std::vector<Window*> out;
    for (Window* w : windowRegistry().all)
        if (!w->isHidden()) out.push_back(w);
    // Lower levels come first, then those shown earlier. Windows with level and order (0, 5), (0,
    // 2), (1, 1) come out as (0, 2), (0, 5), (1, 1).
    std::stable_sort(out.begin(), out.end(), [](Window* a, Window* b) {
        if (a->level_ != b->level_) return a->level_ < b->level_;
        return a->shownOrder_ < b->shownOrder_;
    });
    return out;
}

std::vector<Window*> Window::allWindows() { return windowRegistry().all; }

void Window::layoutSubviews() {
    View::layoutSubviews();
    if (root_ && root_->view_ && root_->view_->superview() == this) root_->view_->setFrame(bounds());
}

void Window::appendDumpDetails(std::string& out) const {
    if (level_ != WindowLevels::normal) out += " level=" + formatNumber(level_);
    if (isKeyWindow()) out += " key";
}

}  // namespace platform::ui
