#pragma once
// The message strip that slides down from the top of the screen, stays for
// a time that grows with its text (characters / 20 seconds, at least 3) and
// slides back up when the time is over or the user touches it (0.3 s).
// Only one banner is on screen at a time: a banner about to show posts
// "AlertBanner.NotificationBannerWillDisplay" and every other banner leaves
// at once, without animation, calling its `onDismissed` first.
//
// AlertManager makes, places and starts every banner:
//   auto banner = std::make_shared<AlertBanner>(Rect{0, 0, Screen::bounds().width(), 44});
//   banner->text = "Saved"; banner->configure();      // height max(label + 20, 60)
//   window->addSubview(banner); banner->present(); banner->startDismissTimer();
//
// Content from the interface file "AlertBanner" (outlets `background`,
// `icon`, `label`, all required). Identifiers "AlertBanner" and
// "AlertBannerLabel". Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class AlertBanner : public platform::ui::View {
public:
    static inline const std::string notificationBannerWillDisplay = "AlertBanner.NotificationBannerWillDisplay";
    /// The shortest display time, and the slide-out after a touch or the timer.
    static constexpr double minimumDisplayTime = 3;
    static constexpr double slideOutTime = 0.3;

    AlertBanner();
    explicit AlertBanner(platform::ui::Rect frame);
    ~AlertBanner() override;

    // Outlets (connected by the interface file).
    std::shared_ptr<platform::ui::View> background;
    std::shared_ptr<platform::ui::ImageView> icon;
    std::shared_ptr<platform::ui::Label> label;

    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onDismissed;
    std::optional<std::string> text;
    std::shared_ptr<platform::Timer> timerDismiss;

    /// Applies `text` and sizes the banner.
    virtual void configure();
    /// Announces the banner and slides it in below the status bar (0.5 s spring).
    virtual void present();
    /// (Re)starts the automatic dismissal.
    virtual void startDismissTimer();
    /// Slides the banner out (0.3 s, or at once), removes it and calls `onDismissed`.
    virtual void dismiss(bool animated);
    /// True once a dismissal has begun.
    bool isDismissed() const { return dismissing_; }
    /// The display time for the label's text, in seconds.
    double displayTime() const;

    void prepareForInterfaceBuilder() override { setupView(); }
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    /// A touch over a control of the screen (a bar button under the banner)
    /// reaches that control; elsewhere the banner takes it.
    platform::ui::View* hitTest(platform::ui::Point point, const platform::ui::Event* event = nullptr) override;
    bool defaultIsAccessibilityElement() const override { return true; }

private:
    void setupView();
    void notificationBannerWillDisplayReceived(const platform::Notification& notification);
    std::shared_ptr<platform::NotificationCenter::Registration> observer_;
    bool dismissing_ = false;
};

}  // namespace quorvo::ui
