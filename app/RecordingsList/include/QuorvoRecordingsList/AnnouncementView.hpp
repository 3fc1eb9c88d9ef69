#pragma once
// The what's-new strip of the recordings list: a black panel with the text
// "announcement.alert_title" above two equal buttons, "label.dismiss"
// (leading, teal) and "announcement.whats_new" (trailing, white). It only
// reports taps; its owner sizes it (the title has no top constraint), shows
// it and takes it away.
//
// Identifiers: "AnnouncementView", "AnnouncementTitle",
// "AnnouncementDismissButton", "AnnouncementContinueButton".
#include <functional>
#include <memory>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/View.hpp"

namespace platform {
class Decoder;
}

namespace quorvo::recordings {

class AnnouncementView : public platform::ui::View {
public:
    /// With the set-up (also the plain initialiser).
    explicit AnnouncementView(platform::ui::Rect frame = {});
    struct FromArchive {};
    /// From an archive: no set-up, so the strip shows nothing.
    explicit AnnouncementView(FromArchive);

    std::function<void()> onDismiss;
    std::function<void()> onContinue;

    platform::ui::Label& titleLabel();
    platform::ui::Button& dismissButton();
    platform::ui::Button& continueButton();
    platform::ui::StackView& buttonsStackView();

    void dismissTapped();
    void continueTapped();

private:
    void setup();

    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Button> dismissButton_;
    std::shared_ptr<platform::ui::Button> continueButton_;
    std::shared_ptr<platform::ui::StackView> buttonsStackView_;
};

}  // namespace quorvo::recordings
