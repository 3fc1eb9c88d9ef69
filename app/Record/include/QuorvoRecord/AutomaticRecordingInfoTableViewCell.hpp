#pragma once
// One step of the illustrated how-to list on the automatic-recording
// settings screen: a caption on the left, one or two icons on the right and,
// under the first icon, an arrow to the next step (none on the last). The
// arrow's image and spacing follow the kind of steps shown: automatic
// recording ("arrowInfoIcon", 10 points) or the merge method
// ("shortArrowInfoIcon", 5 points). Built in code; dequeued under
// "AutomaticRecordingInfoTableViewCell". The settings screen sets `model`
// and then `type` for each row. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::record {

struct RecordingInfo {
    std::string title;
    std::string firstImageString;
    std::string secondImageString;
    bool isLast = false;
};

enum class SelectedInfoType { automatic, merge };

class AutomaticRecordingInfoTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view cellIdentifier = "AutomaticRecordingInfoTableViewCell";

    explicit AutomaticRecordingInfoTableViewCell(
        platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::defaultStyle,
        std::string reuseIdentifier = std::string(AutomaticRecordingInfoTableViewCell::cellIdentifier));

    std::shared_ptr<platform::ui::ImageView> firstImageView;
    std::shared_ptr<platform::ui::ImageView> secondImageView;
    std::shared_ptr<platform::ui::ImageView> arrowImageView;
    std::shared_ptr<platform::ui::Label> titleLabel;
    /// The arrow's top, below the first icon.
    std::shared_ptr<platform::ui::LayoutConstraint> arrowConstraint;

    const std::optional<RecordingInfo>& model() const { return model_; }
    void setModel(std::optional<RecordingInfo> model);
    SelectedInfoType type() const { return type_; }
    void setType(SelectedInfoType type);

    virtual void setupLayout();

private:
    std::optional<RecordingInfo> model_;
    SelectedInfoType type_ = SelectedInfoType::automatic;
};

}  // namespace quorvo::record
