#pragma once
// The standard row of the settings-style tables and its section header.
//
// DefaultTableViewCell (interface file "DefaultTableViewCell", registered
// under the reuse identifier "default"): a title, a detail line, a green
// tag and a disclosure indicator in the palette's cell colours. Only rows
// with an `onSelected` callback that are `enabled` show the selected look
// and report a selection; the system's own highlight never shows. In a
// right-to-left layout the visible indicator is always the mirror image of
// `disclosureImage`. The title is in body style when the cell is at most
// 320 points wide, title 3 when wider.
//
//   DefaultTableViewCell::registerIn(*table);  // the file "DefaultTableViewCell" under "default"
//   auto cell = std::static_pointer_cast<DefaultTableViewCell>(table->dequeueReusableCell("default"));
//   cell->title->setText("Account"); cell->onSelected = [] { openAccount(); };
//
// DefaultSectionHeader (interface file "DefaultSectionHeader"): a footnote
// text on the palette's header background.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class DefaultTableViewCell : public platform::ui::TableViewCell {
public:
    static inline const std::string reuseIdentifier = "default";

    explicit DefaultTableViewCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::defaultStyle,
                                  std::string reuseIdentifier = {});

    std::shared_ptr<platform::ui::Label> details;
    std::shared_ptr<platform::ui::ImageView> disclosureIndicator;
    std::shared_ptr<platform::ui::Label> title;
    std::shared_ptr<platform::ui::Label> tagLabel;
    std::optional<platform::ui::Image> disclosureImage;
    bool enabled = true;
    std::function<void()> onSelected;

    /// Registers the kit's interface files and this cell's file with the
    /// table under "default".
    static void registerIn(platform::ui::TableView& table);

    void setDisclosureImage(bool shows);
    void updateEnabledAppearance();

    void awakeFromNib() override;
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;

private:
    void applyHighlight(bool on, bool animated);
    void flipForRightToLeft();
    void fitDisclosureIndicator();
    std::optional<platform::ui::Image> templateDisclosureImage() const;
};

class DefaultSectionHeader : public platform::ui::View {
public:
    DefaultSectionHeader();
    explicit DefaultSectionHeader(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<platform::ui::View> view;

    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
};

}  // namespace quorvo::ui
