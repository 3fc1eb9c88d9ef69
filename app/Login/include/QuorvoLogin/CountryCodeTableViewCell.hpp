#pragma once
// A row of the country-code picker, from the interface file named after the
// class: the dialling code, the name and the flag. Rows never highlight.
// Setting a country fills the three views; setting none leaves them.
//
// Identifiers: "CountryCodeLabel", "CountryNameLabel", "CountryFlagImage".
#include <memory>
#include <optional>
#include <string>

#include "QuorvoManagers/Country.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::login {

/// The flag asset of a country code: "Flag." and the code in upper case;
/// nothing when the assets have no such image.
std::optional<platform::ui::Image> flagImage(const std::string& countryCode);

class CountryCodeTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* nibName = "CountryCodeTableViewCell";

    std::shared_ptr<platform::ui::Label> countryCodeLabel;
    std::shared_ptr<platform::ui::Label> countryNameLabel;
    std::shared_ptr<platform::ui::ImageView> countryImageView;

    const std::optional<managers::Country>& country() const { return country_; }
    void setCountry(std::optional<managers::Country> country);

    void awakeFromNib() override;
    /// The dialling code takes the width of its text at the trailing edge;
    /// the name takes the rest of the row (shrinking its type a little
    /// before it is cut).
    void layoutSubviews() override;

private:
    std::optional<managers::Country> country_;
};

/// A view placed from interface files that shows the content of the nib
/// "FlagView" over its whole bounds.
class FlagView : public platform::ui::View {
public:
    FlagView();
    explicit FlagView(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::View> view;

    virtual void setup();
    /// The nib's first top-level view; a plain view when the first object is
    /// not a view. A nib without top-level objects stops the process.
    virtual std::shared_ptr<platform::ui::View> loadViewFromNib();
};

}  // namespace quorvo::login
