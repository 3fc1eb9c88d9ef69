#pragma once
// Localised text and app facts.
//
// `localized(key, arguments)` is the one lookup of every user-visible text:
//  1. the key in the main bundle's "Localizable" table for the user's
//     language (empty default, so a missing key answers the key);
//  2. when that answer is the key itself, the English table: the resource
//     "en.lproj" of the main bundle opened as a bundle, with the key as
//     default (a folder that cannot be opened gives the key; no folder keeps
//     the key);
//  3. for i = 1...n in order, every "%i$@" in the text is replaced by
//     argument i as plain text, so an argument that holds "%2$@" is filled
//     in turn when argument 2 is reached. Other markers ("%@", "%d") and
//     placeholders without an argument stay as they are.
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.hpp"

namespace quorvo::ui {

std::string localized(std::string_view key, const std::vector<std::string>& arguments = {});

/// The same lookup with the values as separate arguments.
template <class... Values>
std::string localize(std::string_view key, const Values&... values) {
    return localized(key, std::vector<std::string>{std::string(values)...});
}

/// The long display name: the main bundle's "App Name Long" when it is a
/// text, else its "CFBundleName" when that is a text, else "".
std::string appDisplayName();
/// The short display name: "App Name Short", with the same fallbacks.
std::string appShortName();
/// `appShortName` of any bundle.
std::string appNameShort(const platform::Bundle& bundle);

/// The region of the user's current locale ("DE"), "US" when it has none.
std::string currentRegionCode();

}  // namespace quorvo::ui
