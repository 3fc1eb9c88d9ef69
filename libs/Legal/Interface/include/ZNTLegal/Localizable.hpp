#pragma once
// The legal library's own texts: the string table "Localizable" of its
// resource bundle "ZNTLegal_ZNTLegal.bundle" (not the host application's).
//
// The bundle is looked for once, at the first text read, in the main
// bundle's resource folder, then the resource folder of the bundle holding
// the library's code, then the main bundle's own folder; a package without it
// stops the process ("unable to find bundle named ZNTLegal_ZNTLegal").
//
// Every text goes through the format step with the user's current locale,
// so "%%" reads "%" even in texts without arguments. A key missing from the
// table reads as the key itself. Texts without arguments are read once and
// kept for the rest of the run (the test world's reset forgets them); texts
// with arguments are made on every call.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/ObjectDescription.hpp"
#include "platform/foundation/StringFormat.hpp"

namespace zntlegal {

inline constexpr std::string_view resourceBundleName = "ZNTLegal_ZNTLegal.bundle";
inline constexpr std::string_view missingResourceBundleMessage = "unable to find bundle named ZNTLegal_ZNTLegal";

/// The library's resource bundle (found once per run).
std::shared_ptr<platform::Bundle> resourceBundle();

namespace detail {
/// The table's text for `key`, through the format step with no arguments,
/// read once and kept.
const std::string& constantText(std::string_view key);
std::string textWithInteger(std::string_view key, std::int64_t value);
std::string textWithValue(std::string_view key, const std::string& description);
std::string textWithCString(std::string_view key, const char* value);

/// A value's textual description, as string interpolation shows it: texts as
/// they are, numbers and Booleans as %@ prints them, dates as the platform
/// prints them, anything else through its `description()`.
template <class T>
std::string describe(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_arithmetic_v<T>) {
        return platform::FormatArgument(value).description();
    } else if constexpr (std::is_same_v<T, platform::Date>) {
        return platform::description::ofDate(value);
    } else {
        return value.description();
    }
}
}  // namespace detail

// NOLINTBEGIN(readability-identifier-naming): the namespaces follow the keys.
namespace Localizable {

namespace Calendar {
inline std::string nYears(std::int64_t n) { return detail::textWithInteger("calendar.n_years", n); }
inline std::string upToNMonths(std::int64_t n) { return detail::textWithInteger("calendar.up_to_n_months", n); }
inline std::string upToNYears(std::int64_t n) { return detail::textWithInteger("calendar.up_to_n_years", n); }
}  // namespace Calendar

namespace LegalScreen {
inline const std::string& loadingLabel() { return detail::constantText("legal_screen.loading_label"); }
inline const std::string& title() { return detail::constantText("legal_screen.title"); }
namespace Alert {
inline const std::string& cancel() { return detail::constantText("legal_screen.alert.cancel"); }
inline const std::string& message() { return detail::constantText("legal_screen.alert.message"); }
inline const std::string& retry() { return detail::constantText("legal_screen.alert.retry"); }
inline const std::string& title() { return detail::constantText("legal_screen.alert.title"); }
}  // namespace Alert
namespace Intro {
inline const std::string& text() { return detail::constantText("legal_screen.intro.text"); }
}  // namespace Intro
namespace Update::Text {
inline const std::string& dataController() { return detail::constantText("legal_screen.update.text.data_controller"); }
inline const std::string& pp() { return detail::constantText("legal_screen.update.text.pp"); }
/// The value is shown as its textual description.
template <class T>
std::string ppTos(const T& value) {
    return detail::textWithValue("legal_screen.update.text.pp_tos", detail::describe(value));
}
template <class T>
std::string tos(const T& value) {
    return detail::textWithValue("legal_screen.update.text.tos", detail::describe(value));
}
}  // namespace Update::Text
}  // namespace LegalScreen

namespace PrivacyBanner {
inline const std::string& acceptAndContinue() { return detail::constantText("privacy_banner.accept_and_continue"); }
inline const std::string& refuse() { return detail::constantText("privacy_banner.refuse"); }
inline const std::string& customize() { return detail::constantText("privacy_banner.customize"); }
inline const std::string& description() { return detail::constantText("privacy_banner.description"); }
inline const std::string& descriptionWithProfiling() {
    return detail::constantText("privacy_banner.description_with_profiling");
}
inline const std::string& descriptionWithProfilingRefuseButtonPresent() {
    return detail::constantText("privacy_banner.description_with_profiling_refuse_button_present");
}
inline const std::string& title() { return detail::constantText("privacy_banner.title"); }
}  // namespace PrivacyBanner

namespace PrivacySettings {
inline const std::string& accept() { return detail::constantText("privacy_settings.accept"); }
inline const std::string& close() { return detail::constantText("privacy_settings.close"); }
inline const std::string& deny() { return detail::constantText("privacy_settings.deny"); }
inline const std::string& description() { return detail::constantText("privacy_settings.description"); }
inline const std::string& retention() { return detail::constantText("privacy_settings.retention"); }
inline const std::string& thirdPartyPp() { return detail::constantText("privacy_settings.third_party_pp"); }
inline const std::string& title() { return detail::constantText("privacy_settings.title"); }
namespace Analytics {
inline const std::string& subtitle() { return detail::constantText("privacy_settings.analytics.subtitle"); }
inline const std::string& title() { return detail::constantText("privacy_settings.analytics.title"); }
}  // namespace Analytics
namespace Profiling {
inline const std::string& subtitle() { return detail::constantText("privacy_settings.profiling.subtitle"); }
inline const std::string& title() { return detail::constantText("privacy_settings.profiling.title"); }
}  // namespace Profiling
namespace Technical {
inline const std::string& subtitle() { return detail::constantText("privacy_settings.technical.subtitle"); }
inline const std::string& title() { return detail::constantText("privacy_settings.technical.title"); }
}  // namespace Technical
}  // namespace PrivacySettings

namespace Retention {
inline const std::string& thirdParty() { return detail::constantText("retention.third_party"); }
}  // namespace Retention

namespace Trackers {
inline const std::string& privacyPolicyLinkLabel() { return detail::constantText("trackers.privacy_policy_link_label"); }
namespace Analytics::Firebase {
inline const std::string& description() { return detail::constantText("trackers.analytics.firebase.description"); }
}  // namespace Analytics::Firebase
namespace Profiling {
namespace Adjust {
inline const std::string& description() { return detail::constantText("trackers.profiling.adjust.description"); }
}  // namespace Adjust
namespace Znt {
inline const std::string& description() { return detail::constantText("trackers.profiling.znt.description"); }
}  // namespace Znt
namespace Firebase {
inline const std::string& description() { return detail::constantText("trackers.profiling.firebase.description"); }
}  // namespace Firebase
namespace Generic {
/// The name is passed as a C string (NUL-terminated).
inline std::string description(const char* name) {
    return detail::textWithCString("trackers.profiling.generic.description", name);
}
}  // namespace Generic
}  // namespace Profiling
}  // namespace Trackers

}  // namespace Localizable
// NOLINTEND(readability-identifier-naming)

}  // namespace zntlegal
