/*
 * Stores which API environment the app uses and puts a mark on the key window while a mode other
 * than production is chosen. The mode lives in the user defaults as text, and refresh() reads it
 * back to decide whether the mark is needed. The manager that adds the mark keeps itself alive
 * until the mark is removed through hideDeveloperView(). Tapping the mark clears the feedback
 * history; a separate method clears what is stored about the tracking screen.
 */
#include "QuorvoApp/DeveloperModeManager.hpp"

#include <string>

#include "QuorvoApp/FeedbackManager.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::app {

namespace pui = platform::ui;

namespace {
// The manager whose label is on screen: whichever manager removes the label
// releases it.
std::weak_ptr<DeveloperModeManager>& labelOwner() {
    static std::weak_ptr<DeveloperModeManager> owner;
    return owner;
}

// The mode's mark in the window's top trailing corner, over the screens'
// header buttons: a touch on a button under it reaches the button, the rest
// of the mark takes its own tap.
class DeveloperModeLabel : public pui::Label {
public:
    using pui::Label::Label;
    pui::View* hitTest(pui::Point point, const pui::Event* event) override {
        // Returning null makes the mark transparent to this touch, so the search for a target can
        // go on to the control behind it.
        if (pointInside(point, event) && ui::controlBehind(*this, point, event)) return nullptr;
        return pui::Label::hitTest(point, event);
    }
};
}  // namespace

std::string_view rawValue(DeveloperMode mode) {
    switch (mode) {
        case DeveloperMode::staging: return "staging";
        case DeveloperMode::chinese: return "chinese";
        // Production leaves the switch and shares the return below, which also serves a value
        // outside the enumeration.
        case DeveloperMode::production: break;
    }
    return "production";
}

std::string_view apiURLKey(DeveloperMode mode) {
    switch (mode) {
        case DeveloperMode::staging: return "DEV API URL";
        case DeveloperMode::chinese: return "CHINESE API URL";
        case DeveloperMode::production: break;
    }
    return "API URL";
}

// Falls back to production when nothing is stored, when the value is not text and when the text is
// unknown. The comparison is exact: "staging" selects staging, while "Staging" gives production.
DeveloperMode DeveloperModeManager::developerMode() {
    const auto stored = platform::UserDefaults::standard()->object(keyIsDeveloperModeEnabled);
    const auto* text = stored ? stored->stringValue() : nullptr;
    if (!text) return DeveloperMode::production;
    for (auto mode : {DeveloperMode::staging, DeveloperMode::chinese}) {
        if (*text == rawValue(mode)) return mode;
    }
    return DeveloperMode::production;
}

void DeveloperModeManager::setDeveloperMode(DeveloperMode mode) {
    platform::UserDefaults::standard()->set(platform::PropertyList(std::string(rawValue(mode))),
                                            keyIsDeveloperModeEnabled);
}

void DeveloperModeManager::refresh() {
    switch (developerMode()) {
        case DeveloperMode::staging:
        case DeveloperMode::chinese: showDeveloperView(); break;
        // Production adds nothing and removes nothing; a mark already on screen is taken away by
        // hideDeveloperView().
        case DeveloperMode::production: break;
    }
}

void DeveloperModeManager::showDeveloperView() {
    auto* window = pui::Window::keyWindow();
    if (!window) {
        ui::AlertManager::shared().showBanner("Developer view can't be added");
        return;
    }
    // The tag keeps the mark single: repeated calls to refresh() find the existing one and stop
    // here.
    if (window->viewWithTag(developerViewTag)) return;
    // A temporary navigation controller is built just to read its bar's height, so this works
    // without one on screen.
    const double navigationBarHeight = [] {
        auto navigation = std::make_shared<pui::NavigationController>();
        return navigation->navigationBar().barHeight();
    }();
    const double side = 50;
    // Places the mark against the right edge, below the status and navigation bars. With a window
    // 375 wide, a status bar of 20 and a bar of 44, its origin is (325, 64).
    auto label = std::make_shared<DeveloperModeLabel>(pui::Rect{window->bounds().size.width - side,
                                                        pui::Screen::statusBarHeight() + navigationBarHeight, side, side});
    label->setBackgroundColor(pui::Color{0, 0, 0, 0});
    label->setTag(developerViewTag);
    label->setAlpha(0.7);
    label->setFont(pui::Font::systemFont(28));
    label->setText(std::string(developerMode() == DeveloperMode::chinese ? chineseLabelText : stagingLabelText));
    label->setUserInteractionEnabled(true);
    std::weak_ptr<DeveloperModeManager> weak = weak_from_this();
    auto tap = std::make_shared<pui::TapGestureRecognizer>([weak](pui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->tacoTapped();
    });
    label->addGestureRecognizer(tap);
    // The tap handler holds only a weak pointer, so without this reference to itself the manager
    // could be freed by its caller and the mark would stop reacting. hideDeveloperView() breaks
    // the cycle.
    strongSelf = shared_from_this();
    labelOwner() = strongSelf;
    window->addSubview(label);
}

void DeveloperModeManager::hideDeveloperView() {
    auto* window = pui::Window::keyWindow();
    if (!window) {
        ui::AlertManager::shared().showBanner("Developer view can't be removed");
        return;
    }
    auto* label = window->viewWithTag(developerViewTag);
    if (!label) return;
    label->removeFromSuperview();
    if (auto owner = labelOwner().lock()) owner->strongSelf.reset();
    labelOwner().reset();
    strongSelf.reset();
}

void DeveloperModeManager::tacoTapped() {
    FeedbackManager::reset();
    ui::AlertManager::shared().showSuccessBanner("Feedback manager persistence cleared");
}

// The tracking state is split between the keychain and the user defaults, so both have to be
// cleared for a full reset.
void DeveloperModeManager::resetAllowTrackingScreen() {
    ui::AlertManager::shared().showSuccessBanner("Reseting Allow Tracking Screen");
    sdk::KeychainWrapper::remove("kAllowTrackingPromptSeen");
    auto defaults = platform::UserDefaults::standard();
    defaults->removeObject("kAllowTrackingScreenTappedLater");
    defaults->removeObject("kAllowTrackingScreenCount");
}

}  // namespace quorvo::app
