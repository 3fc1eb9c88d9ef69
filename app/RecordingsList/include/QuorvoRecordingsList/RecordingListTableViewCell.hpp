#pragma once
// The row of one recording in the recordings tables (reuse identifier
// "RecordingListTableViewCell"): the kind as an icon with a caption, the
// name ("label.untitled" without a label), the date (medium date, short
// time), a "transcribed" badge for a call with any transcription, the
// duration (m:ss below an hour, h:mm:ss from an hour on) and the list
// button ("addToFavoritesIcon", or "inFavoritesIcon" while `hasCategory`).
//
// Selecting the row makes its audio a local file and hands it to the owner:
// a local file plays at once (unless the engine already holds this very
// call); a remote one is downloaded through the store while the row's
// spinner turns, checking every 0.5 s, and plays when it arrives if the row
// is still selected; a recording still processing shows the green banner
// "text.recording_processing_error" (with the "Support Email" of the app);
// no audio at all shows "label.no_recording".
//
// A tap on the list button reports to the review counter and the
// engagement service, then runs `onAddToFavorites`; a long press on it runs
// `onRemoveFromFavorites` once, when it begins. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "QuorvoSDK/Call.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::recordings {

class RecordingListTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "RecordingListTableViewCell";
    static constexpr std::string_view nameLabelIdentifier = "RecordingLabelUILabel";
    static constexpr std::string_view favoriteButtonIdentifier = "RecordingFavoriteButton";
    static constexpr std::string_view supportEmailKey = "Support Email";
    /// Seconds between two looks for a downloading file.
    static constexpr double downloadCheckInterval = 0.5;

    explicit RecordingListTableViewCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::defaultStyle,
                                        std::string reuseIdentifier = std::string(RecordingListTableViewCell::reuseIdentifier));

    std::optional<sdk::Call> recording;
    std::function<void(const platform::URL&)> onShouldPlayRecording;
    std::function<void()> onAddToFavorites;
    std::function<void()> onRemoveFromFavorites;
    platform::DateFormatter formatter;
    bool shouldHideFavoriteButton = false;
    bool hasCategory = false;

    const std::shared_ptr<platform::ui::ImageView> typeImageView = std::make_shared<platform::ui::ImageView>();
    const std::shared_ptr<platform::ui::Label> typeLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Label> nameLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Label> dateLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Label> transcribedLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Label> durationLabel = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::View> unreadIcon = std::make_shared<platform::ui::View>();
    const std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator =
        std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::whiteLarge);
    const std::shared_ptr<platform::ui::StackView> stackView = std::make_shared<platform::ui::StackView>();
    const std::shared_ptr<platform::ui::Button> favoriteButton = std::make_shared<platform::ui::Button>();

    /// Stores the call and, when there is one, fills the row.
    void configure(const std::optional<sdk::Call>& call);
    void updateFavoriteButton();
    void setSelected(bool selected, bool animated) override;
    void handleSelection();
    void startDownloadIndicator();
    void waitForDownload();
    void finishDownload(const platform::URL& url);
    void addToFavoritesTapped();
    void removeFromFavoritesTapped(platform::ui::GestureRecognizer& recognizer);

    /// The duration text of a recording: minutes and seconds below an hour,
    /// hours, minutes and seconds from an hour on; "" when none can be made.
    static std::string durationText(double seconds);

private:
    void setupLayout();
};

}  // namespace quorvo::recordings
