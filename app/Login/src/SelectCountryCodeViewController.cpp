/*
 * Shows the countries in a table with one section per initial and an index along the side. The
 * controller keeps no data of its own: each table callback asks the view model, whose sorted
 * section keys give the section numbers. Choosing a row passes the country to the model's
 * onSelectedCountry callback. The navigation bar is restyled while the screen is visible and given
 * other settings when it leaves.
 */
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"

#include "QuorvoLogin/CountryCodeTableViewCell.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::login {

using namespace platform::ui;

// The table callbacks reach the view model through here, so a missing one stops the program with a
// clear message instead of a null dereference.
SelectCountryCodeViewModel& SelectCountryCodeViewController::model() const {
    if (!viewModel) platform::fatalError("SelectCountryCodeViewController: the view model is not set");
    return *viewModel;
}

void SelectCountryCodeViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    // Created here because viewDidLoad, which runs once the view is loaded, uses the table without
    // a null check.
    tableView = std::make_shared<TableView>(root->bounds(), TableViewStyle::plain);
    tableView->setAccessibilityIdentifier("CountryCodeTable");
    tableView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    root->addSubview(tableView);
    setView(root);
}

void SelectCountryCodeViewController::viewDidLoad() {
    tableView->setBackgroundColor(Color::white());
    setTitle(screenTitle);
    // The reuse identifier is the class name, and cellForRow must dequeue with the same one to get
    // this nib's cell.
    tableView->registerCellNib(CountryCodeTableViewCell::nibName, ui::className<CountryCodeTableViewCell>());
    tableView->setDelegate(weakAs<SelectCountryCodeViewController>());
    tableView->setDataSource(weakAs<SelectCountryCodeViewController>());
    tableView->sectionIndexColor = Color::white();
    std::weak_ptr<SelectCountryCodeViewController> weak = weakAs<SelectCountryCodeViewController>();
    // The button ends up in this controller's navigation item, so its closure holds the controller
    // weakly to avoid an ownership cycle.
    auto back = BarButtonItem::withImage(Image::named("BackButton").value_or(Image()), BarButtonItemStyle::plain, [weak] {
        if (auto self = weak.lock()) self->pressedBack();
    });
    back->setAccessibilityIdentifier("SelectCountryBackButton");
    navigationItem().setLeftBarButtonItem(back);
}

void SelectCountryCodeViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    auto* navigation = navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    // In UIKit an empty image is not the same as none: it replaces the bar's standard background,
    // and the empty shadow image removes the line below it.
    bar.setBackgroundImage(Image());
    bar.shadowImage = Image();
    bar.isTranslucent = true;
    bar.setTintColor(Color::black());
    TextAttributes attributes;
    attributes.foregroundColor = Color::black();
    bar.titleTextAttributes = attributes;
}

// The bar belongs to the navigation controller and is shared with its other screens. Clearing both
// images brings back the standard background and line, and the tint turns white.
void SelectCountryCodeViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    auto* navigation = navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    bar.setBackgroundImage(std::nullopt);
    bar.shadowImage = std::nullopt;
    bar.setTintColor(Color::white());
}

void SelectCountryCodeViewController::pressedBack() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

long SelectCountryCodeViewController::numberOfSections(TableView&) {
    return static_cast<long>(model().sectionKeys().size());
}

long SelectCountryCodeViewController::numberOfRows(TableView&, long section) {
    return model().numberOfCountries(section);
}

std::shared_ptr<TableViewCell> SelectCountryCodeViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<CountryCodeTableViewCell>(
        table.dequeueReusableCell(ui::className<CountryCodeTableViewCell>(), indexPath));
    auto country = model().country(indexPath);
    // Without a cell of the expected type or without a country, the table gets a plain empty cell,
    // as it must be given one for each row.
    if (cell && country) {
        cell->setCountry(std::move(country));
        return cell;
    }
    return std::make_shared<TableViewCell>();
}

std::optional<std::string> SelectCountryCodeViewController::titleForHeader(TableView&, long section) {
    return model().sectionTitle(section);
}

// Index entries and sections come from the same sorted list, so the entry at position 2 belongs to
// section 2.
std::vector<std::string> SelectCountryCodeViewController::sectionIndexTitles(TableView&) {
    return model().sectionKeys();
}

void SelectCountryCodeViewController::didSelectRow(TableView&, IndexPath indexPath) {
    auto country = model().country(indexPath);
    // The choice is only reported; this method neither closes the screen nor marks the row.
    if (country && model().onSelectedCountry) model().onSelectedCountry(*country);
}

// The table creates and reuses the header views itself, so their colours are set each time one is
// about to appear. A view of another type is left alone, and the background view may be null.
void SelectCountryCodeViewController::willDisplayHeaderView(TableView&, View& view, long) {
    auto* header = dynamic_cast<TableViewHeaderFooterView*>(&view);
    if (!header) return;
    header->textLabel().setTextColor(Color::black());
    if (auto background = header->backgroundView()) background->setBackgroundColor(Color::white());
    header->contentView().setBackgroundColor(Color::white().withAlphaComponent(0.95));
}

}  // namespace quorvo::login
