#pragma once
// A table cell: a content view that holds the cell's own views, the
// standard labels and image of the built-in styles (made on first use),
// selection and highlight states, and reuse.
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class ImageView;
class Label;

enum class TableViewCellStyle { defaultStyle = 0, value1 = 1, value2 = 2, subtitle = 3 };
enum class TableViewCellSelectionStyle { none = 0, blue = 1, gray = 2, defaultStyle = 3 };
enum class TableViewCellAccessoryType { none = 0, disclosureIndicator = 1, detailDisclosureButton = 2, checkmark = 3, detailButton = 4 };
enum class TableViewCellEditingStyle { none = 0, deleteStyle = 1, insert = 2 };

class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::defaultStyle,
                           std::string reuseIdentifier = {});

    TableViewCellStyle cellStyle() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }

    View& contentView() { return *content_; }
    const View& contentView() const { return *content_; }
    Label& textLabel();
    Label& detailTextLabel();
    ImageView& imageView();
    Label* textLabelIfMade() const { return textLabel_.get(); }
    Label* detailTextLabelIfMade() const { return detailLabel_.get(); }

    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::defaultStyle;
    TableViewCellAccessoryType accessoryType = TableViewCellAccessoryType::none;
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    std::optional<EdgeInsets> separatorInset;
    double indentationLevel = 0;
    double indentationWidth = 10;
    bool isEditing = false;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    /// Called when the cell is taken from the reuse pool; override to reset.
    virtual void prepareForReuse() {}

    /// The height the cell needs at a width: the content's constraints
    /// (systemLayoutSizeFitting) or, for the built-in styles, the labels'
    /// heights plus 11 points above and below, at least 44.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void appendDumpDetails(std::string& out) const override;

protected:
    std::string defaultAccessibilityLabel() const override;

private:
    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

/// A section header or footer view of a table.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    View& contentView() { return *content_; }
    Label& textLabel();
    Label* textLabelIfMade() const { return textLabel_.get(); }
    Label& detailTextLabel();
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailLabel_;
    std::shared_ptr<View> backgroundView_;
};

}  // namespace platform::ui
