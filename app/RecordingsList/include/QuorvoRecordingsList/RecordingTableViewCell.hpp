#pragma once
// The row of one call in the paged recordings table (reuse identifier
// "recording"): an icon by recording type ("Icon.MicCircle" for a voice
// memo, "Icon.PhoneCircle" otherwise), the label, the creation date
// (medium date, short time) and the audio's duration (m:ss, or h:mm:ss from
// an hour on, zero-padded), and a word-search button (identifier
// "RecordingWordSearchButton-<call id>").
//
// Selecting the row plays the call when its audio is on the device (unless
// the player already holds it); otherwise it starts the store's download
// and swaps the duration for a progress circle: a spinner until the first
// progress, then a ring refreshed every 0.2 s, then, when the file is
// there, the ring fills, the duration grows back and (0.3 s + 0.25 s
// later) the call plays if the row is still selected. A recording still
// processing shows the green banner "text.recording_processing_error" with
// the app's "Support Email". Configuring the row again forgets a running
// download's progress. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/ProgressCircle.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::recordings {

class RecordingTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "recording";
    static constexpr std::string_view nibName = "RecordingTableViewCell";
    static constexpr std::string_view titleIdentifier = "RecordingLabelUILabel";
    static constexpr std::string_view wordSearchButtonIdentifier = "RecordingWordSearchButton";
    static constexpr std::string_view supportEmailKey = "Support Email";

    explicit RecordingTableViewCell(std::string reuseIdentifier = std::string(RecordingTableViewCell::reuseIdentifier));

    // The interface file's views.
    std::shared_ptr<platform::ui::LayoutConstraint> constraintDurationLabelWidth;
    const std::shared_ptr<platform::ui::Label> descriptionLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Label> durationLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<ui::ProgressCircle> progressCircle = std::make_shared<ui::ProgressCircle>();
    const std::shared_ptr<platform::ui::StackView> stackView = std::make_shared<platform::ui::StackView>();
    const std::shared_ptr<platform::ui::Label> titleLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::ImageView> recordingImageView = std::make_shared<platform::ui::ImageView>();
    const std::shared_ptr<platform::ui::Button> wordSearchButton = std::make_shared<platform::ui::Button>();
    std::shared_ptr<platform::ui::LayoutConstraint> stackLeadingConstraint;

    std::optional<sdk::Call> recording;
    std::function<void(const platform::URL&)> onShouldPlayRecording;
    std::function<void()> onPressedWordSearch;
    double progressRefreshRate = 0.2;
    platform::DateFormatter formatter;
    std::shared_ptr<platform::Timer> timerDownloadStatus;

    void awakeFromNib() override;
    void configure(const std::optional<sdk::Call>& call);
    void updateDownloadStatus();
    void showProgress(bool show, bool animated, std::function<void()> completion = {});
    void playOrDownload();
    void pressedWordSearch();
    void setSelected(bool selected, bool animated) override;
};

/// Registers "RecordingTableViewCell" unless it is registered.
void registerRecordingRowInterfaceFile();

}  // namespace quorvo::recordings
