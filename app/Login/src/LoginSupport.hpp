#pragma once
// What the login screens share beyond their views: the clear navigation bar
// they show while on screen, the number in a chosen form with the usual
// fallbacks, and text lengths counted as the platform counts them.
#include <memory>
#include <string>

#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::login::detail {

/// While the screen shows: no background or hairline, translucent, black tint.
void clearNavigationBar(platform::ui::ViewController& screen);
/// When it leaves: the bar's background and hairline back, white tint.
void restoreNavigationBar(platform::ui::ViewController& screen);

/// Calls the screen's keyboard handlers on the keyboard's will-show and
/// will-hide notifications while the screen lives.
template <class Screen>
void observeKeyboard(const std::shared_ptr<Screen>& screen) {
    std::weak_ptr<Screen> weak = screen;
    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(screen, platform::ui::Keyboard::willShowNotification, nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->keyboardWillShow(n);
                        });
    center->addObserver(screen, platform::ui::Keyboard::willHideNotification, nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->keyboardWillHide(n);
                        });
}

/// Puts `button` with its bottom `distance` above the bottom of the root
/// view's safe area (the layout pass resolves only edges to the superview).
void placeAboveBottom(platform::ui::View& button, platform::ui::View& root, double distance);

/// The number in `form` for the default region, else international, else
/// as given.
std::string numberIn(const std::string& number, managers::PhoneNumberFormat form);

/// The error lines' red, dark enough to read on the white pages.
platform::ui::Color errorRed();

/// UTF-16 units of a UTF-8 text.
long utf16Length(const std::string& text);

}  // namespace quorvo::login::detail
