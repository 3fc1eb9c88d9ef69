/*
 * Holds the styling and row handling that settings screens share. Colours are read from the
 * palette in force at the time of the call, so a screen shows a changed palette only after its
 * styles are applied again. Rows are prepared in two steps: makeRow dequeues a cell, clears what
 * its previous row left behind and sets the title, and fitRowTexts measures the texts once the
 * details have been filled in. The remaining helpers read bundle values, look up cells, keep a
 * table's scroll position and open further screens.
 */
#include "SettingsStyle.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/webkit/SafariViewController.hpp"

namespace quorvo::settings::detail {

using namespace platform::ui;

const ui::PaletteManager::Palette& palette() {
    // The function returns a reference, so the fallback for the time when no palette is chosen has
    // to outlive the call.
    static const ui::PaletteManager::Palette none{};
    const auto& chosen = ui::PaletteManager::shared().palette;
    return chosen ? *chosen : none;
}

std::optional<std::string> infoText(std::string_view key) {
    const auto* value = platform::Bundle::main()->object(key);
    if (!value) return std::nullopt;
    // A value of another type, such as a number, counts as missing and is not converted.
    if (const auto* text = value->get_if<std::string>()) return *text;
    return std::nullopt;
}

void applyNavigationBarColors(ViewController& screen) {
    auto* navigation = screen.navigationController();
    if (!navigation) return;
    // The bar belongs to the navigation controller and is shared by its whole stack, so these
    // colours stay until another screen sets its own.
    auto& bar = navigation->navigationBar();
    bar.barTintColor = palette().navigationBarColor;
    bar.setTintColor(palette().navigationBarTextColor);
    TextAttributes title;
    title.foregroundColor = palette().navigationBarTextColor;
    bar.titleTextAttributes = title;
}

void styleHelpCenter(NavigationBar* bar) {
    const auto& p = palette();
    auto& searchBars = SearchBar::appearance();
    TextAttributes fieldText;
    fieldText.foregroundColor = p.navigationBarTextColor;
    searchBars.fieldDefaultTextAttributes = fieldText;
    searchBars.tintColor = p.navigationBarTintColor;
    searchBars.searchIcon = Image::named("Icon.SearchBar");
    if (bar) {
        auto line = std::make_shared<View>(Rect{0, bar->frame().size.height, bar->frame().size.width, 0.5});
        line->setBackgroundColor(p.navigationBarColor);
        bar->addSubview(line);
    }
    platform::services::zendesk::HelpCenter::setThemePrimaryColor(Color::black().description());
}

void styleTable(TableView& table) {
    table.setBackgroundColor(palette().backgroundColor);
    table.separatorColor = palette().cellDividerColor;
    table.setTableFooterView(std::make_shared<View>());
}

void sizeRowsByContent(TableView& table) {
    table.setRowHeight(automaticDimension);
    table.setEstimatedRowHeight(rowHeight);
}

void wrapRowTexts(ui::DefaultTableViewCell& cell, bool showsDetails) {
    // Back to the row's own height first, so that the label that grew with
    // the row it showed before gives its growth back.
    Rect frame = cell.frame();
    frame.size.height = rowHeight;
    cell.setFrame(frame);
    // This layout must run while the masks of the previous row are still in force. A title that
    // grew from 24 to 72 in a row 108 high loses the same 48 points when the row returns to 60.
    cell.layoutIfNeeded();
    // Without details the title takes every line its text needs and grows
    // with the row; with details both take theirs through fitRowTexts, from
    // the one line each of the row's own layout. The indicator and the tag
    // stay centred.
    const unsigned grows = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    cell.title->setNumberOfLines(0);
    cell.title->autoresizingMask = showsDetails ? AutoresizingMask::flexibleWidth : grows;
    cell.details->setNumberOfLines(0);
    cell.details->autoresizingMask = AutoresizingMask::flexibleWidth;
    Rect title = cell.title->frame();
    // The title's height is also set directly, because a title enlarged by fitRowTexts has no
    // flexible height and the layout above would not shrink it.
    title.size.height = titleLineHeight;
    cell.title->setFrame(title);
    Rect details = cell.details->frame();
    // With the title at 8, for example, the details start at 8 + 24 + 2 = 34.
    details.origin.y = title.origin.y + titleLineHeight + detailsGap;
    details.size.height = detailsLineHeight;
    cell.details->setFrame(details);
    // The right margin stays fixed, which keeps these views at the row's right edge, while equal
    // top and bottom margins share the height a row gains.
    const unsigned centred = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleTopMargin |
                             AutoresizingMask::flexibleBottomMargin;
    if (cell.disclosureIndicator) cell.disclosureIndicator->autoresizingMask = centred;
    if (cell.tagLabel) cell.tagLabel->autoresizingMask = centred;
}

// Call this after both texts are set and the labels have their final width, as both decide the
// result.
void fitRowTexts(ui::DefaultTableViewCell& cell) {
    if (!cell.title || !cell.details) return;
    auto fitted = [](Label& label, double least) {
        const double width = label.frame().size.width;
        // The lower bound keeps a label with no text at the height of one line.
        return std::max(least, label.sizeThatFits({width, 0}).height);
    };
    Rect title = cell.title->frame();
    title.size.height = fitted(*cell.title, titleLineHeight);
    cell.title->setFrame(title);
    Rect details = cell.details->frame();
    // The details follow the title's new height: a title at 8 that needs 48 points puts them at 8
    // + 48 + 2 = 58.
    details.origin.y = title.origin.y + title.size.height + detailsGap;
    details.size.height = fitted(*cell.details, detailsLineHeight);
    cell.details->setFrame(details);
}

std::shared_ptr<ui::DefaultTableViewCell> makeRow(TableView& table, const std::string& titleKey, bool showsDetails,
                                                  std::function<void()> onSelected,
                                                  const std::string& accessibilityIdentifier) {
    auto cell = std::dynamic_pointer_cast<ui::DefaultTableViewCell>(table.dequeueReusableCell("default"));
    // This check has to come before wrapRowTexts, which uses both labels without testing them.
    if (!cell || !cell->title || !cell->details) return std::make_shared<ui::DefaultTableViewCell>();
    wrapRowTexts(*cell, showsDetails);
    cell->setDisclosureImage(true);
    cell->details->setHidden(!showsDetails);
    cell->layoutIfNeeded();
    cell->title->setText(ui::localized(titleKey));
    // Details and tag are cleared because a reused cell still carries its former texts; a caller
    // that shows details sets them afterwards.
    cell->details->setText(std::nullopt);
    if (cell->tagLabel) cell->tagLabel->setText(std::nullopt);
    cell->onSelected = std::move(onSelected);
    // A reused cell must not keep the identifier of the row it showed before.
    cell->setAccessibilityIdentifier(accessibilityIdentifier);
    return cell;
}

void reloadKeepingOffset(TableView& table) {
    const auto offset = table.contentOffset();
    table.reloadData();
    auto& pan = table.panGestureRecognizer();
    // Disabling the recogniser cancels a drag in progress. Otherwise the drag would go on from its
    // own starting point and override the offset being restored.
    pan.setEnabled(false);
    table.setContentOffset(offset, false);
    pan.setEnabled(true);
}

std::shared_ptr<TableViewCell> cellAt(const std::vector<std::vector<std::shared_ptr<TableViewCell>>>& sections,
                                      IndexPath indexPath) {
    // The sizes are cast to a signed type so that a negative index is compared as negative and not
    // as a huge unsigned number.
    if (indexPath.section >= 0 && indexPath.section < long(sections.size())) {
        const auto& rows = sections[indexPath.section];
        if (indexPath.row >= 0 && indexPath.row < long(rows.size())) return rows[indexPath.row];
    }
    return std::make_shared<TableViewCell>();
}

std::shared_ptr<ViewController> recordingLawsBrowser() {
    const auto text = infoText("Recording Laws URL");
    const auto url = text ? platform::URL::make(*text) : std::nullopt;
    if (!url) return nullptr;
    auto browser = std::make_shared<platform::web::SafariViewController>(*url, platform::web::SafariConfiguration{});
    browser->preferredBarTintColor = Color::black();
    browser->preferredControlTintColor = Color::white();
    return browser;
}

void push(ViewController& from, std::shared_ptr<ViewController> screen) {
    // A null screen is accepted so that callers can pass on a factory's result unchecked, as
    // openTerms does.
    if (!screen) return;
    if (auto* navigation = from.navigationController()) navigation->pushViewController(std::move(screen), true);
}

}  // namespace quorvo::settings::detail
