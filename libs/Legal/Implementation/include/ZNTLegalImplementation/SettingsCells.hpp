#pragma once
// The rows of the privacy-settings list: the description with the
// privacy-policy link (DescriptionCell), the technical category whose switch
// is always on (BasicCell), a category row with its switch and expand button
// (ExpandableCell) and, inside it, one sub row per tracker (ExpandedSubCell).
// Rows never change consent themselves: they show their model and send
// actions. Every look comes from the screen's TrackingConsentStyle. Main
// thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "FrittelElements/ConfigurableCell.hpp"
#include "FrittelElements/ImageButton.hpp"
#include "FrittelSCA/FrittelView.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/Touch.hpp"

namespace zntlegal {

struct BasicCellVM {
    TrackingConsentStyle style;
    friend bool operator==(const BasicCellVM&, const BasicCellVM&) = default;
};

struct DescriptionCellVM {
    TrackingConsentStyle style;
    std::optional<platform::URL> privacyPolicyURL;
    friend bool operator==(const DescriptionCellVM&, const DescriptionCellVM&) = default;
};

struct ExpandedSubCellVM {
    TrackingConsentStyle style;
    TrackerInfo trackerInfo;
    bool isOn = false;
    friend bool operator==(const ExpandedSubCellVM&, const ExpandedSubCellVM&) = default;
};

struct ExpandableCellVM {
    TrackingConsentStyle style;
    TrackerCategory category = TrackerCategory::analytics;
    bool isOn = false;
    std::vector<ExpandedSubCellVM> subCells;
    bool isExpanded = false;
    friend bool operator==(const ExpandableCellVM&, const ExpandableCellVM&) = default;
};

/// The technical (strictly necessary) category: title, subtitle and a switch
/// that is on and disabled after every update. Sends nothing.
class BasicCell : public platform::ui::TableViewCell, public frittel::ConfigurableCell<BasicCellVM> {
public:
    BasicCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void update(const std::optional<BasicCellVM>& oldModel) override;
    void layoutSubviews() override;
    /// Zero without a model; otherwise the proposed width and the labels'
    /// heights plus 40.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<platform::ui::Label> subtitle;
    const std::shared_ptr<platform::ui::Switch> toggle;
};

/// The row reports no user input.
enum class DescriptionCellAction {};

/// The explanatory text; its "pp" element links to the privacy policy.
class DescriptionCell
    : public frittel::FrittelView<DescriptionCellVM, DescriptionCellAction, platform::ui::TableViewCell> {
public:
    DescriptionCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void setup() override;
    void style() override;
    void update(const std::optional<DescriptionCellVM>& oldModel) override;
    void layoutSubviews() override;
    /// The proposed width and the text's fitting height, model or not.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

    // Touches reach the text view first (it follows the link), then the row.
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

    const std::shared_ptr<platform::ui::TextView> descriptionTextView;
};

struct ExpandedSubCellAction {
    struct DidToggle {
        TrackerInfo trackerInfo;
        bool enabled;
        friend bool operator==(const DidToggle&, const DidToggle&) = default;
    };
    struct DidTapInfoButton {
        TrackerInfo trackerInfo;
        friend bool operator==(const DidTapInfoButton&, const DidTapInfoButton&) = default;
    };
    std::variant<DidToggle, DidTapInfoButton> value;
    friend bool operator==(const ExpandedSubCellAction&, const ExpandedSubCellAction&) = default;
};

/// One tracker inside a category row: its name, its switch, an info button.
class ExpandedSubCell : public frittel::FrittelView<ExpandedSubCellVM, ExpandedSubCellAction> {
public:
    using Action = ExpandedSubCellAction;

    explicit ExpandedSubCell(platform::ui::Rect frame = {});

    void setup() override;
    void style() override;
    void update(const std::optional<ExpandedSubCellVM>& oldModel) override;
    void handleDidToggle(platform::ui::Switch& sender);
    void layoutSubviews() override;
    /// Zero without a model; otherwise the proposed width and
    /// 25 + the title's fitting height at width - 71 + 8.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<platform::ui::Switch> toggle;
    const std::shared_ptr<frittel::ImageButton> infoButton;
};

struct ExpandableCellAction {
    struct DidToggle {
        TrackerCategory category;
        bool enabled;
        friend bool operator==(const DidToggle&, const DidToggle&) = default;
    };
    struct DidTapExpandButton {
        TrackerCategory category;
        friend bool operator==(const DidTapExpandButton&, const DidTapExpandButton&) = default;
    };
    struct DidToggleSubCell {
        TrackerInfo trackerInfo;
        bool enabled;
        friend bool operator==(const DidToggleSubCell&, const DidToggleSubCell&) = default;
    };
    struct DidTapInfoButton {
        TrackerInfo trackerInfo;
        friend bool operator==(const DidTapInfoButton&, const DidTapInfoButton&) = default;
    };
    std::variant<DidToggle, DidTapExpandButton, DidToggleSubCell, DidTapInfoButton> value;
    friend bool operator==(const ExpandableCellAction&, const ExpandableCellAction&) = default;
};

/// A category: title, subtitle, switch, expand button and, shown while
/// expanded, one sub row per tracker.
class ExpandableCell
    : public frittel::FrittelView<ExpandableCellVM, ExpandableCellAction, platform::ui::TableViewCell> {
public:
    using Action = ExpandableCellAction;

    ExpandableCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void setup() override;
    void style() override;
    void update(const std::optional<ExpandableCellVM>& oldModel) override;
    void handleDidToggle(platform::ui::Switch& sender);
    /// New sub row views, one per tracker of the model.
    virtual void rebuildSubCells();
    /// The model's sub row models set on the views in order, when their
    /// numbers agree.
    virtual void updateSubCells();
    virtual void performLayout();
    void layoutSubviews() override;
    /// Zero without a model; otherwise the proposed width and the bottom of
    /// the subtitle or of the last sub row, plus 8.
    platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<platform::ui::Label> subtitle;
    const std::shared_ptr<platform::ui::Switch> toggle;
    const std::shared_ptr<frittel::ImageButton> expandButton;
    std::vector<std::shared_ptr<ExpandedSubCell>> subCells;

private:
    void performLayout(double width) const;
};

/// Accessibility identifiers of the rows' controls (for UI tests and
/// VoiceOver); a style may replace them.
std::string categoryToggleIdentifier(TrackerCategory category);
std::string categoryExpandIdentifier(TrackerCategory category);
std::string trackerToggleIdentifier(const std::string& trackerID);
std::string trackerInfoIdentifier(const std::string& trackerID);
inline constexpr std::string_view kTechnicalToggleIdentifier = "privacySettings.technical.toggle";
inline constexpr std::string_view kDescriptionIdentifier = "privacySettings.description";

}  // namespace zntlegal
