/*
 * Looks up user-visible texts and reads the app's names and region, each with a fallback so that
 * callers get a plain string. A text is sought in the user's language, then in English, and ends
 * as the key itself. Placeholders are filled last, so they work the same in whichever text was
 * found.
 */
#include "QuorvoLocalization/Localization.hpp"

#include "QuorvoLocalization/BundleStrings.hpp"
#include "QuorvoLocalization/SystemVersion.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/Concatenated.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::ui {
namespace {

std::string englishText(const platform::Bundle& main, std::string_view key) {
    auto folder = main.path("en", "lproj");
    if (!folder) return std::string(key);
    auto english = platform::Bundle::atPath(*folder);
    if (!english) return std::string(key);
    return BundleStrings::localizedString(*english, key, key);
}

std::string nameFromInfo(const platform::Bundle& bundle, std::string_view key) {
    // An entry that is present but not a text is passed over like an absent one.
    if (const auto* value = bundle.object(key); value && value->stringValue()) return *value->stringValue();
    if (const auto* name = bundle.object("CFBundleName"); name && name->stringValue()) return *name->stringValue();
    return {};
}

}  // namespace

std::string localized(std::string_view key, const std::vector<std::string>& arguments) {
    const auto main = platform::Bundle::main();
    std::string text = BundleStrings::localizedString(*main, key, "");
    if (text == key) text = englishText(*main, key);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Placeholders count from 1, and the "$" closes the number, so filling "%1$@" leaves
        // "%10$@" untouched.
        text = platform::replacingOccurrences(text, platform::concatenated("%", std::to_string(i + 1), "$@"), arguments[i]);
    }
    return text;
}

std::string appDisplayName() { return nameFromInfo(*platform::Bundle::main(), "App Name Long"); }

std::string appShortName() { return appNameShort(*platform::Bundle::main()); }

std::string appNameShort(const platform::Bundle& bundle) { return nameFromInfo(bundle, "App Name Short"); }

std::string currentRegionCode() {
    const platform::Locale locale = platform::Locale::current();
    std::optional<std::string> region;
    // Version "15.8" takes the regionCode branch, "16.0" and "16.1" this one; either can leave the
    // region unset, which ends as "US".
    if (detail::systemVersionAtLeast(16)) {
        if (auto r = locale.region()) region = r->identifier;
    } else {
        region = locale.regionCode();
    }
    return region.value_or("US");
}

}  // namespace quorvo::ui
