#pragma once
// What the settings flow's screens share: the palette, the navigation-bar
// colours every screen applies, the standard settings row and the plain
// footer that ends a table. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings::detail {

const ui::PaletteManager::Palette& palette();

/// A text value of the main bundle's information dictionary.
std::optional<std::string> infoText(std::string_view key);

/// Bar background `navigationBarColor`, bar items and title in
/// `navigationBarTextColor`; nothing outside a navigation controller.
void applyNavigationBarColors(platform::ui::ViewController& screen);

/// Table background, separators and an empty footer (no separators below
/// the last row).
void styleTable(platform::ui::TableView& table);

/// The height of a settings row of one line (the "default" cell's own).
inline constexpr double rowHeight = 60;

/// Rows as high as their content needs (a row of one line is `rowHeight`
/// high), estimated at `rowHeight` until they are made.
void sizeRowsByContent(platform::ui::TableView& table);

/// The heights of the title and details labels in the "default" cell (one
/// line each) and the gap between them.
inline constexpr double titleLineHeight = 24;
inline constexpr double detailsLineHeight = 18;
inline constexpr double detailsGap = 2;

/// Lets the row's title, when it shows no details, take the lines its text
/// needs, the row growing with it in a table that sizes its rows by their
/// content; with details, title and details are back at one line each until
/// fitRowTexts.
void wrapRowTexts(ui::DefaultTableViewCell& cell, bool showsDetails);

/// Title and details of a row that shows details as high as the lines of
/// their texts (one line each at least), the details below the title, so
/// that the row grows to hold them.
void fitRowTexts(ui::DefaultTableViewCell& cell);

/// A settings row: a "default" cell dequeued from `table` (a fresh,
/// unconfigured cell when none comes), disclosure shown, details shown or
/// hidden, the localised title, no details or tag, `onSelected` and the
/// identifier when given.
std::shared_ptr<ui::DefaultTableViewCell> makeRow(platform::ui::TableView& table, const std::string& titleKey,
                                                  bool showsDetails, std::function<void()> onSelected,
                                                  const std::string& accessibilityIdentifier = {});

/// Reloads the table and puts it back where it was scrolled to.
void reloadKeepingOffset(platform::ui::TableView& table);

/// The cell at `indexPath` of `sections`, or a new empty cell outside them.
std::shared_ptr<platform::ui::TableViewCell> cellAt(
    const std::vector<std::vector<std::shared_ptr<platform::ui::TableViewCell>>>& sections,
    platform::ui::IndexPath indexPath);

/// The browser sheet for "Recording Laws URL" (black bar, white controls);
/// none when the value is missing, not a text or not a URL.
std::shared_ptr<platform::ui::ViewController> recordingLawsBrowser();

/// The help centre's look, for the whole application from then on: search
/// bars draw their text in `navigationBarTextColor`, take the tint
/// `navigationBarTintColor` and the icon "Icon.SearchBar"; a 0.5-point line
/// in `navigationBarColor` directly below `bar` (when given); the theme's
/// primary colour black.
void styleHelpCenter(platform::ui::NavigationBar* bar);

/// Pushes `screen` animated when `from` has a navigation controller.
void push(platform::ui::ViewController& from, std::shared_ptr<platform::ui::ViewController> screen);

/// A member function of a screen, called while the screen lives.
template <class Screen>
std::function<void()> weakly(Screen& screen, void (Screen::*action)()) {
    std::weak_ptr<Screen> weak = screen.template weakAs<Screen>();
    return [weak, action] {
        if (auto self = weak.lock()) ((*self).*action)();
    };
}

}  // namespace quorvo::settings::detail
