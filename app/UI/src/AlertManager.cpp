#include "QuorvoUI/AlertManager.hpp"

#include "QuorvoUI/Delay.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::ui {

namespace pui = platform::ui;

AlertManager& AlertManager::shared() {
    static AlertManager* manager = [] {
        auto* made = new AlertManager();
        platform::registerResetHook("QuorvoUI.AlertManager", [made] {
            made->banner_.reset();
            made->dismissed_ = nullptr;
            made->text_.clear();
            ++made->generation_;
        });
        return made;
    }();
    return *manager;
}

void AlertManager::showBanner(std::string_view text, std::function<void()> dismissed) {
    show(text, defaultBannerColor, std::move(dismissed));
}

void AlertManager::showSuccessBanner(std::string_view text, std::function<void()> dismissed) {
    show(text, successBannerColor, std::move(dismissed));
}

std::string AlertManager::currentBannerText() const { return banner_ ? text_ : std::string(); }

void AlertManager::show(std::string_view text, pui::Color background, std::function<void()> dismissed) {
    dismissCurrent();
    auto* window = pui::Window::keyWindow();
    text_ = std::string(text);
    dismissed_ = std::move(dismissed);
    const auto width = pui::Screen::bounds().size.width;
    auto banner = std::make_shared<pui::View>(pui::Rect{0, 0, width, bannerHeight});
    banner->setBackgroundColor(background);
    banner->setAccessibilityIdentifier(std::string(bannerIdentifier));
    auto label = std::make_shared<pui::Label>(pui::Rect{8, 0, width - 16, bannerHeight});
    label->setText(text_);
    label->setTextColor(pui::Color{1, 1, 1, 1});
    label->textAlignment = pui::TextAlignment::center;
    label->setAccessibilityIdentifier(std::string(bannerLabelIdentifier));
    banner->addSubview(label);
    if (window) window->addSubview(banner);
    banner_ = banner;
    const auto generation = ++generation_;
    delay(bannerDuration, [this, generation] {
        if (generation == generation_) dismissCurrent();
    });
}

void AlertManager::dismissCurrent() {
    if (!banner_) return;
    auto banner = std::move(banner_);
    banner_.reset();
    banner->removeFromSuperview();
    ++generation_;
    if (auto callback = std::move(dismissed_)) {
        dismissed_ = nullptr;
        callback();
    }
}

}  // namespace quorvo::ui
