#pragma once
// Every call the console's commands make on the UI test driver, in one
// place, so that the commands keep the driver's vocabulary when it changes.
#include <fmt/core.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/NotificationBanners.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::host::verbs {

using platform::ui::test::Driver;
using platform::ui::test::Finder;

/// The one identifier on screen that begins with `prefix`, else `prefix`
/// itself (which then matches nothing, or several).
inline std::string identifierStartingWith(const Driver& ui, std::string_view prefix) {
    const std::string tree = ui.screen();
    const std::string marker = " #" + std::string(prefix);
    std::string found;
    for (auto at = tree.find(marker); at != std::string::npos; at = tree.find(marker, at + 1)) {
        const auto end = tree.find_first_of(" \n", at + 2);
        const std::string identifier = tree.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        if (!found.empty() && found != identifier) return std::string(prefix);
        found = identifier;
    }
    return found.empty() ? std::string(prefix) : found;
}

/// How the console writes a query: quoted when it holds spaces or quotes.
inline std::string consoleWord(std::string_view query) {
    if (!query.empty() && query.find_first_of(" \t\"'#") == std::string_view::npos) return std::string(query);
    std::string out = "\"";
    for (char c : query) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

/// What a console argument names: the view with that accessibility
/// identifier (or, for an argument ending in "*", the one identifier that
/// begins with the rest), else the view showing that text. Exactly one view
/// must match: of several, `QUERY#N` picks the N-th, front to back from 1
/// (`"Cancel"#2`), when no view is named QUERY#N itself.
inline Finder named(const Driver& ui, std::string_view query) {
    using platform::ui::test::byId;
    using platform::ui::test::byText;
    if (query.size() > 1 && query.ends_with('*')) {
        return byId(identifierStartingWith(ui, query.substr(0, query.size() - 1)));
    }
    auto finderFor = [&ui](std::string_view q) { return ui.findAll(byId(q)).empty() ? byText(q) : byId(q); };
    Finder finder = finderFor(query);
    auto matches = ui.findAll(finder);
    if (matches.empty()) {
        const auto hash = query.rfind('#');
        const auto digits = hash == std::string_view::npos ? std::string_view() : query.substr(hash + 1);
        if (hash > 0 && !digits.empty() && digits.size() <= 4 &&
            digits.find_first_not_of("0123456789") == std::string_view::npos && digits != "0" && digits.front() != '0') {
            return finderFor(query.substr(0, hash)).nth(static_cast<std::size_t>(std::stoul(std::string(digits))));
        }
        return finder;
    }
    if (matches.size() > 1) {
        const std::string word = consoleWord(query);
        std::string lines;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            lines += fmt::format("  {}#{}  {}\n", word, i + 1, matches[i]->dumpLine());
        }
        throw platform::ui::test::DriverError(fmt::format(
            "{} visible views match {}; pick one with {}#1 to {}#{} (front to back):\n{}", matches.size(), word, word,
            word, matches.size(), lines));
    }
    return finder;
}

inline std::string screen(const Driver& ui) { return ui.screen(); }
inline bool exists(const Driver& ui, std::string_view id) { return ui.exists(named(ui, id)); }
inline platform::ui::View& element(const Driver& ui, std::string_view id) { return ui.element(named(ui, id)); }
inline std::string text(const Driver& ui, std::string_view id) { return ui.text(named(ui, id)); }
/// Every visible view `id` could name: those with that identifier and those
/// showing that text (none: it is not on screen).
inline std::vector<platform::ui::View*> shownAs(const Driver& ui, std::string_view id) {
    auto views = ui.findAll(platform::ui::test::byId(id));
    for (auto* view : ui.findAll(platform::ui::test::byText(id))) {
        if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
    }
    return views;
}
/// The rows of the table `id`, or the items of the collection `id`, in all
/// its sections; nothing when `id` names another kind of view.
inline std::optional<long> rowCount(const Driver& ui, std::string_view id) {
    auto& view = ui.element(named(ui, id));
    long rows = 0;
    if (auto* table = dynamic_cast<platform::ui::TableView*>(&view)) {
        for (long s = 0; s < table->numberOfSections(); ++s) rows += table->numberOfRows(s);
    } else if (auto* collection = dynamic_cast<platform::ui::CollectionView*>(&view)) {
        for (long s = 0; s < collection->numberOfSections(); ++s) rows += collection->numberOfItems(s);
    } else {
        return std::nullopt;
    }
    return rows;
}

/// The centre of `view` on the screen.
inline platform::ui::Point screenCentreOf(platform::ui::View& view) {
    const auto frame = view.convert(view.bounds(), nullptr);
    const auto origin = view.window() ? view.window()->frame().origin : platform::ui::Point{};
    return {origin.x + frame.origin.x + frame.size.width / 2, origin.y + frame.origin.y + frame.size.height / 2};
}

/// Whether a finger at the centre of `view` touches it (or the view around
/// it that takes its touches, inside a scroll view that shows it).
inline bool touchable(platform::ui::View& view, platform::ui::ScrollView& scrollView) {
    const auto centre = screenCentreOf(view);
    const auto inScroll = scrollView.convertFrom(
        centre - (scrollView.window() ? scrollView.window()->frame().origin : platform::ui::Point{}), nullptr);
    const auto inset = scrollView.adjustedContentInset();
    const auto bounds = scrollView.bounds();
    if (inScroll.y < bounds.origin.y + inset.top || inScroll.y > bounds.origin.y + bounds.size.height - inset.bottom ||
        inScroll.x < bounds.origin.x + inset.left || inScroll.x > bounds.origin.x + bounds.size.width - inset.right) {
        return false;
    }
    auto* hit = platform::ui::TouchInjector::hitTest(centre);
    return hit && (hit == &view || hit->isDescendant(&view) || view.isDescendant(hit));
}

/// As a UI test's tap does: a view in a scroll view that is off its visible
/// part, or under a bar, is scrolled to the middle of the scroll view first
/// (as far as the content goes).
inline void bringIntoView(Driver& ui, platform::ui::View& view) {
    platform::ui::ScrollView* scrollView = nullptr;
    for (auto* v = view.superview(); v && !scrollView; v = v->superview()) {
        scrollView = dynamic_cast<platform::ui::ScrollView*>(v);
    }
    if (!scrollView || !view.window()) return;
    scrollView->layoutIfNeeded();
    if (touchable(view, *scrollView)) return;
    const auto rect = view.convert(view.bounds(), scrollView);
    const auto inset = scrollView->adjustedContentInset();
    const auto size = scrollView->bounds().size;
    const auto content = scrollView->contentSize();
    auto place = [](double middle, double before, double after, double visible, double length) {
        const double wanted = middle - before - (visible - before - after) / 2;
        return std::clamp(wanted, -before, std::max(-before, length + after - visible));
    };
    platform::ui::Point offset = scrollView->contentOffset();
    if (content.height > size.height - inset.top - inset.bottom) {
        offset.y = place(rect.origin.y + rect.size.height / 2, inset.top, inset.bottom, size.height, content.height);
    }
    if (content.width > size.width - inset.left - inset.right) {
        offset.x = place(rect.origin.x + rect.size.width / 2, inset.left, inset.right, size.width, content.width);
    }
    scrollView->setContentOffset(offset, false);
    scrollView->layoutIfNeeded();
    ui.runUntilIdle();
}

/// As a person does to reach what lies under the system's notification
/// banner: the banner is swiped away first (it stays in the notification
/// list).
inline void clearOfBanner(Driver& ui, platform::ui::View& view) {
    const auto banner = platform::ui::NotificationBanners::shownFrame();
    if (!banner || !view.window() || view.window()->windowLevel() > platform::ui::WindowLevels::alert) return;
    const auto origin = view.window()->frame().origin;
    const auto centre = view.convert(view.bounds(), nullptr).center();
    if (!banner->contains({centre.x + origin.x, centre.y + origin.y})) return;
    ui.swipe(platform::ui::test::byId(platform::ui::NotificationBanners::identifier), platform::ui::SwipeDirection::up);
    ui.runUntilIdle();
}
/// What a touch on the view `finder` names needs first: in view, and clear
/// of a notification banner.
inline void makeTouchable(Driver& ui, const Finder& finder) {
    if (auto* view = ui.find(finder)) {
        bringIntoView(ui, *view);
        clearOfBanner(ui, *view);
    }
}
inline void longPress(Driver& ui, std::string_view id, platform::Clock::duration held, int fingers = 1) {
    const auto finder = named(ui, id);
    makeTouchable(ui, finder);
    ui.longPress(finder, held, fingers);
}
inline void longPressAt(Driver& ui, platform::ui::Point at, platform::Clock::duration held, int fingers = 1) {
    ui.longPressAt(at, held, fingers);
}
inline void type(Driver& ui, std::string_view id, std::string_view text) {
    const auto finder = named(ui, id);
    makeTouchable(ui, finder);
    ui.type(finder, text);
}
/// Keys pressed one by one into whatever field holds the focus.
inline void typeKeys(Driver& ui, std::string_view text) { ui.typeKeys(text); }
inline void deleteBackward(Driver& ui, std::string_view id, int count) { ui.deleteBackward(named(ui, id), count); }
inline void swipe(Driver& ui, std::string_view id, unsigned direction) { ui.swipe(named(ui, id), direction); }
inline void scroll(Driver& ui, std::string_view id, platform::ui::Point offset) { ui.scroll(named(ui, id), offset); }
/// The table `id` names, or the table around the view it names.
inline platform::ui::TableView& tableNamed(Driver& ui, std::string_view id) {
    for (auto* view = &ui.element(named(ui, id)); view; view = view->superview()) {
        if (auto* table = dynamic_cast<platform::ui::TableView*>(view)) return *table;
    }
    throw platform::ui::test::DriverError(std::string(id) + " is not in a table");
}
/// Whether `view` or a visible view inside it is what `finder` names.
inline bool holds(platform::ui::View& view, const Finder& finder) {
    if (view.isHidden()) return false;
    if (finder.matches(view)) return true;
    for (const auto& child : view.subviews()) {
        if (holds(*child, finder)) return true;
    }
    return false;
}
/// The row of `table` that shows `text` (or holds a view with that
/// identifier), looked for page by page from the top, as a person scrolls;
/// the table is left showing it. Nothing, and the table back where it was,
/// when no row does.
inline std::optional<platform::ui::IndexPath> findRowShowing(Driver& ui, platform::ui::TableView& table,
                                                             std::string_view text) {
    const auto byText = platform::ui::test::byText(text);
    const auto byId = platform::ui::test::byId(text);
    auto visibleRow = [&]() -> std::optional<platform::ui::IndexPath> {
        table.layoutIfNeeded();
        for (long s = 0; s < table.numberOfSections(); ++s) {
            for (long r = 0; r < table.numberOfRows(s); ++r) {
                const platform::ui::IndexPath path{static_cast<int>(s), static_cast<int>(r)};
                auto cell = table.cellForRow(path);
                if (cell && (holds(*cell, byText) || holds(*cell, byId))) return path;
            }
        }
        return std::nullopt;
    };
    if (auto found = visibleRow()) return found;
    const auto before = table.contentOffset();
    const auto inset = table.adjustedContentInset();
    const double page = std::max(44.0, table.bounds().size.height - inset.top - inset.bottom - 44);
    const double last = std::max(-inset.top, table.contentSize().height + inset.bottom - table.bounds().size.height);
    for (double y = -inset.top;; y = std::min(last, y + page)) {
        table.setContentOffset({before.x, y}, false);
        ui.runUntilIdle();
        if (auto found = visibleRow()) return found;
        if (y >= last) break;
    }
    table.setContentOffset(before, false);
    ui.runUntilIdle();
    return std::nullopt;
}
/// The row of the table `id` that shows `text`, as findRowShowing looks for
/// it. Throws DriverError when no row does.
inline platform::ui::IndexPath rowShowing(Driver& ui, std::string_view id, std::string_view text) {
    if (auto found = findRowShowing(ui, tableNamed(ui, id), text)) return *found;
    throw platform::ui::test::DriverError(
        fmt::format("no row of {} shows {}", consoleWord(id), consoleWord(text)));
}
/// Visits the visible views of the front screen (what each visible
/// window's topmost presentation shows, not what lies under it), windows
/// front to back, each view before those inside it.
inline void visitFrontScreen(const std::function<void(platform::ui::View&)>& visitor) {
    std::function<void(platform::ui::View&)> visit = [&](platform::ui::View& view) {
        if (view.isHidden() || view.alpha() < 0.01) return;
        visitor(view);
        for (const auto& child : view.subviews()) visit(*child);
    };
    const auto windows = platform::ui::Window::visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* top = (*it)->topmostPresentedViewController();
        visit(top && top->viewIfLoaded() ? *top->viewIfLoaded() : static_cast<platform::ui::View&>(**it));
    }
}
/// The tables of the front screen, front to back.
inline std::vector<platform::ui::TableView*> frontTables() {
    std::vector<platform::ui::TableView*> tables;
    visitFrontScreen([&](platform::ui::View& view) {
        if (auto* table = dynamic_cast<platform::ui::TableView*>(&view)) tables.push_back(table);
    });
    return tables;
}
/// A view `id` names that no visible view shows: a row of a list of the
/// front screen, off its visible part, is scrolled into view as a person
/// scrolls to it (the first list that has one). Whether one was.
inline bool revealRowShowing(Driver& ui, std::string_view id) {
    if (!ui.findAll(platform::ui::test::byId(id)).empty() || !ui.findAll(platform::ui::test::byText(id)).empty()) {
        return false;
    }
    for (auto* table : frontTables()) {
        if (findRowShowing(ui, *table, id)) return true;
    }
    return false;
}
/// As a person taps what they see: a view off screen in a list of the front
/// screen is scrolled to first (revealRowShowing), one off a scroll view's
/// visible part brought into view.
inline void tap(Driver& ui, std::string_view id) {
    revealRowShowing(ui, id);
    const auto finder = named(ui, id);
    makeTouchable(ui, finder);
    ui.tap(finder);
}
/// Taps a row of the table `table`, scrolled into view first: off the
/// table's visible part or under a bar, to its middle.
inline void tapRow(Driver& ui, std::string_view table, int section, int row) {
    const platform::ui::IndexPath path{section, row};
    auto& view = tableNamed(ui, table);
    if (section >= 0 && row >= 0 && section < view.numberOfSections() && row < view.numberOfRows(section)) {
        if (auto cell = view.cellForRow(path)) {
            bringIntoView(ui, *cell);
            clearOfBanner(ui, *cell);
        }
    }
    ui.tapRow(path, named(ui, table));
}
/// The view with the identifier `id` inside the row of the table `table`,
/// scrolled into view (rows repeat their views' identifiers, so a view is
/// named by its row).
inline platform::ui::View& inRow(Driver& ui, std::string_view table, int section, int row, std::string_view id) {
    auto* tableView = &tableNamed(ui, table);
    const platform::ui::IndexPath path{section, row};
    if (section >= tableView->numberOfSections() || row >= tableView->numberOfRows(section))
        throw platform::ui::test::DriverError(std::string(table) + " has no row " + std::to_string(section) + " " + std::to_string(row));
    tableView->scrollToRow(path, platform::ui::TableViewScrollPosition::none, false);
    tableView->layoutIfNeeded();
    auto cell = tableView->cellForRow(path);
    std::function<platform::ui::View*(platform::ui::View&)> find = [&](platform::ui::View& view) -> platform::ui::View* {
        if (view.accessibilityIdentifier() == id) return &view;
        for (const auto& child : view.subviews()) {
            if (auto* found = find(*child)) return found;
        }
        return nullptr;
    };
    auto* found = cell ? find(*cell) : nullptr;
    if (!found) throw platform::ui::test::DriverError("no " + std::string(id) + " in row " + std::to_string(row) + " of " + std::string(table));
    return *found;
}
/// The centre of `view` in its window.
inline platform::ui::Point centerOf(platform::ui::View& view) {
    const auto frame = view.convert(view.bounds(), nullptr);
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}
inline void tapInRow(Driver& ui, std::string_view table, int section, int row, std::string_view id) {
    ui.tapAt(centerOf(inRow(ui, table, section, row, id)));
}
inline void longPressInRow(Driver& ui, std::string_view table, int section, int row, std::string_view id,
                           platform::Clock::duration held) {
    ui.longPressAt(centerOf(inRow(ui, table, section, row, id)), held);
}
inline void alertAction(Driver& ui, std::string_view title) { ui.alertAction(title); }
inline void swipeAction(Driver& ui, std::string_view table, int section, int row, std::string_view title) {
    ui.swipeAction(platform::ui::IndexPath{section, row}, title,
                   table.empty() ? std::nullopt : std::optional<Finder>(named(ui, table)));
}
inline void alertType(Driver& ui, std::size_t index, std::string_view text) { ui.alertType(index, text); }
/// A slow finger drag on the view by (dx, dy) points, as a scrub is.
inline void drag(Driver& ui, std::string_view id, double dx, double dy) { ui.pan(named(ui, id), dx, dy); }
inline platform::ui::ViewController* topViewController(const Driver& ui) { return ui.topViewController(); }

/// Ready work only; no time passes.
inline void runUntilIdle(Driver& ui) { ui.runUntilIdle(); }
/// Moves virtual time, running what falls due.
inline void advance(Driver& ui, platform::Clock::duration d) { ui.advance(d); }
/// Until nothing is pending, animations and transitions included.
inline void settle(Driver& ui) { ui.settle(); }
/// The same, stopping where `mayMove` refuses the next move of the clock.
inline void settle(Driver& ui, platform::Clock::duration limit,
                   const std::function<bool(platform::Clock::duration)>& mayMove) {
    ui.settle(limit, mayMove);
}

}  // namespace quorvo::host::verbs
