#pragma once
// One row of the access-number picker: the country's flag ("Flag.<CODE>"),
// the country name, the number's location and the number formatted for the
// device's region. Highlighting and selecting only change the row's own
// colours (never the base cell's); becoming selected calls `onSelected`.
// Made from the nib "AccessNumberTableViewCell" (reuse identifier
// "access_number"); no wider than 320 points it narrows the flag to 30
// points and the country label to the body text style.
//
// Identifiers: the cell "AccessNumberTableViewCell"; its labels
// "AccessNumberCountryLabel", "AccessNumberDescriptionLabel",
// "AccessNumberPhoneLabel"; the flag "AccessNumberFlag".
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::record {

class AccessNumberTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* nibName = "AccessNumberTableViewCell";
    static constexpr const char* reuseIdentifier = "access_number";
    static constexpr double flagWidth = 40;
    static constexpr double narrowCellWidth = 320;
    static constexpr double narrowFlagWidth = 30;

    /// The number as the picker shows it: national for the device's default
    /// region, else international, else as stored.
    static std::string formattedNumber(const std::string& phoneNumber);

    /// The flag's width (its layout constraint).
    double constraintFlagWidth = flagWidth;
    std::shared_ptr<platform::ui::Label> countryLabel;
    std::shared_ptr<platform::ui::Label> descriptionLabel;
    std::shared_ptr<platform::ui::Label> phoneLabel;
    std::shared_ptr<platform::ui::ImageView> flag;

    std::shared_ptr<const sdk::AccessNumberObject> accessNumber;
    std::function<void()> onSelected;

    /// Colours and fonts from the palette; texts and flag cleared.
    void awakeFromNib() override;
    /// The country over the location over the number, each label as high
    /// as its text (they wrap at large text sizes); the flag centred.
    void layoutSubviews() override;
    /// 80 points, or what the three texts need at the width.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
    /// Keeps the number and fills the row; none clears it.
    void configure(std::shared_ptr<const sdk::AccessNumberObject> number);
    /// On (and `onSelected` set): the selected colours; off: the usual ones,
    /// over 0.5 s when animated.
    void updateAppearance(bool on, bool animated);
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
};

}  // namespace quorvo::record
