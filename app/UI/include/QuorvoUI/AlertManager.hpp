#pragma once
// The process-wide alert manager: banners across the top of the key window.
// A banner is 44 points high and as wide as the main screen; it stays for
// `bannerDuration` seconds of platform time, then it is removed and its
// dismissal callback runs. A new banner replaces one still on screen (the
// replaced banner's callback runs then). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/Color.hpp"

namespace platform::ui {
class View;
}

namespace quorvo::ui {

class AlertManager {
public:
    static constexpr double bannerHeight = 44;
    static constexpr double bannerDuration = 2.5;
    /// The accessibility identifier of the banner's view and of its label.
    static constexpr std::string_view bannerIdentifier = "AlertManager.banner";
    static constexpr std::string_view bannerLabelIdentifier = "AlertManager.bannerLabel";
    static constexpr platform::ui::Color defaultBannerColor{0.2, 0.2, 0.2, 1};
    static constexpr platform::ui::Color successBannerColor{0.04, 0.7, 0.01, 1};

    static AlertManager& shared();

    void showBanner(std::string_view text, std::function<void()> dismissed = nullptr);
    void showSuccessBanner(std::string_view text, std::function<void()> dismissed = nullptr);

    /// The text of the banner on screen, or empty when none is.
    std::string currentBannerText() const;

private:
    void show(std::string_view text, platform::ui::Color background, std::function<void()> dismissed);
    void dismissCurrent();

    std::shared_ptr<platform::ui::View> banner_;
    std::function<void()> dismissed_;
    std::string text_;
    unsigned long generation_ = 0;
};

}  // namespace quorvo::ui
