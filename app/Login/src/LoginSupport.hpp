#pragma once
// What the login screens share beyond their views: the clear navigation bar
// they show while on screen, the number in a chosen form with the usual
// fallbacks, and text lengths counted as the platform counts them.
#include <string>

#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::login::detail {

/// While the screen shows: no background or hairline, translucent, black tint.
void clearNavigationBar(platform::ui::ViewController& screen);
/// When it leaves: the bar's background and hairline back, white tint.
void restoreNavigationBar(platform::ui::ViewController& screen);

/// The number in `form` for the default region, else international, else
/// as given.
std::string numberIn(const std::string& number, managers::PhoneNumberFormat form);

/// UTF-16 units of a UTF-8 text.
long utf16Length(const std::string& text);

}  // namespace quorvo::login::detail
