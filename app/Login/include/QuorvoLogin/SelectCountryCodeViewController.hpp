#pragma once
// The country-code picker: a full-screen alphabetical list of the model's
// countries in sections by first letter, with the letter index along the
// right edge, titled "Select country code". Picking a row hands the country
// to the model's `onSelectedCountry` (the screen neither deselects the row
// nor closes itself); the back button pops the screen without a choice. While
// it shows, the navigation bar is transparent with black tint and titles;
// leaving restores the white-tinted bar with its background and hairline.
// Made from its storyboard (`registerLoginInterfaceFiles`); the model is set
// before the table asks for data (a missing model stops the process).
//
// Identifiers: "CountryCodeTable", "SelectCountryBackButton"; rows use
// CountryCodeTableViewCell.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoLogin/SelectCountryCodeViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::login {

class SelectCountryCodeViewController : public ui::BaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate {
public:
    static constexpr const char* screenTitle = "Select country code";

    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<SelectCountryCodeViewModel> viewModel;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void pressedBack();

    long numberOfSections(platform::ui::TableView&) override;
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, long section) override;
    std::vector<std::string> sectionIndexTitles(platform::ui::TableView&) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void willDisplayHeaderView(platform::ui::TableView&, platform::ui::View& view, long section) override;

private:
    SelectCountryCodeViewModel& model() const;
};

/// Registers the login screens' storyboards and interface files that are not
/// registered yet ("SelectCountryCodeViewController", "ResendCodeViewController",
/// "CountryCodeTableViewCell", "FlagView").
void registerLoginInterfaceFiles();

}  // namespace quorvo::login
