/*
 * Describes the trackers a user can be asked about and supplies ready-made entries for known SDKs.
 * Each factory joins a fixed id and a category with description and retention text, most of it
 * looked up through Localizable when the factory runs. An entry therefore keeps the wording of
 * that moment and must be made again to pick up another language. The factories pass no policy URL
 * and leave it to the constructor's default.
 */
#include "ZNTLegal/Trackers.hpp"

#include "ZNTLegal/Hashing.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "RawCases.hpp"

namespace zntlegal {

// The name comes from the raw-value table; a value missing from that table gives an empty view.
std::string_view rawValue(TrackerCategory category) noexcept { return detail::caseName(category); }

// Matching is exact, including letter case, and an unknown name gives nothing, so callers must
// handle names they have stored or received that no longer match.
std::optional<TrackerCategory> trackerCategory(std::string_view raw) noexcept {
    return detail::caseNamed<TrackerCategory>(raw);
}

// Any category other than analytics gets the profiling text, here and in subtitle, so a new
// category needs its own branch in both.
const std::string& title(TrackerCategory category) {
    return category == TrackerCategory::analytics ? Localizable::PrivacySettings::Analytics::title()
                                                  : Localizable::PrivacySettings::Profiling::title();
}

const std::string& subtitle(TrackerCategory category) {
    return category == TrackerCategory::analytics ? Localizable::PrivacySettings::Analytics::subtitle()
                                                  : Localizable::PrivacySettings::Profiling::subtitle();
}

TrackerInfo::TrackerInfo(std::string id, std::string title, TrackerCategory category, std::string description,
                         std::string retention, std::optional<platform::URL> policyURL)
    : id(std::move(id)),
      title(std::move(title)),
      category(category),
      policyURL(std::move(policyURL)),
      description(std::move(description)),
      retention(std::move(retention)) {}

// Puts a blank line after the description, then the localized retention label and the period on
// lines of their own. Description "D", label "L" and retention "R" give "D\n\nL\nR".
std::string TrackerInfo::fullDescription() const {
    return description + "\n\n" + Localizable::PrivacySettings::retention() + "\n" + retention;
}

// Hashes the category by its raw name rather than its number, so reordering the enum leaves this
// input unchanged while renaming a case alters it.
std::size_t TrackerInfo::hashValue() const {
    Hasher hasher;
    hasher.combine(std::string_view(id)).combine(std::string_view(title)).combine(rawValue(category));
    // The 1 or 0 marks whether a policy URL exists, ahead of the texts that follow.
    if (policyURL) {
        hasher.combine(1).combine(*policyURL);
    } else {
        hasher.combine(0);
    }
    return hasher.combine(std::string_view(description)).combine(std::string_view(retention)).finalize();
}

namespace {

using namespace Localizable;

constexpr std::int64_t threeYears = 3;

// Shared by the profiling entries whose description is one common text filled with a name. The
// title and that name are separate arguments because they can differ in spelling, as with
// "AppLovin" and "Applovin".
TrackerInfo genericProfiling(std::string id, std::string title, const char* descriptionName, std::string retention) {
    return TrackerInfo(std::move(id), std::move(title), TrackerCategory::profiling,
                       Trackers::Profiling::Generic::description(descriptionName), std::move(retention));
}

}  // namespace

// The given name appears only in the title, in front of " SDK" and the localized profiling title
// in brackets. The id is the same for any name, so two entries made with different names cannot be
// told apart by id.
TrackerInfo TrackerInfo::zntProfiling(std::string_view name) {
    return TrackerInfo("profiling.znt", std::string(name) + " SDK (" + PrivacySettings::Profiling::title() + ")",
                       TrackerCategory::profiling, Trackers::Profiling::Znt::description(), Calendar::nYears(threeYears));
}

TrackerInfo TrackerInfo::adjust() {
    return TrackerInfo("profiling.adjust", "Adjust", TrackerCategory::profiling,
                       Trackers::Profiling::Adjust::description(), Calendar::nYears(threeYears));
}

TrackerInfo TrackerInfo::appLovin() {
    return genericProfiling("profiling.app_lovin", "AppLovin", "Applovin", Retention::thirdParty());
}

TrackerInfo TrackerInfo::chartboost() {
    return genericProfiling("profiling.chartboost", "Chartboost", "Chartboost", Retention::thirdParty());
}

// Shares its title "Firebase" with firebaseAnalytics. The id prefix and the category keep the two
// apart, so consent for one should not be looked up by title.
TrackerInfo TrackerInfo::firebaseProfiling() {
    return TrackerInfo("profiling.firebase", "Firebase", TrackerCategory::profiling,
                       Trackers::Profiling::Firebase::description(), Calendar::nYears(threeYears));
}

TrackerInfo TrackerInfo::firebaseAnalytics() {
    return TrackerInfo("analytics.firebase", "Firebase", TrackerCategory::analytics,
                       Trackers::Analytics::Firebase::description(), Calendar::nYears(threeYears));
}

// Description and retention are fixed English literals here, as in googleAnalytics, so they do not
// follow the user's language, while the retention label added by fullDescription does.
TrackerInfo TrackerInfo::flurry() {
    return TrackerInfo("analytics.flurry", "Flurry", TrackerCategory::analytics,
                       "Flurry can help us to improve app\u2019s traffic and performance.", "Defined by the Third Party");
}

TrackerInfo TrackerInfo::googleAnalytics() {
    return TrackerInfo("analytics.google_analytics", "Google Analytics", TrackerCategory::analytics,
                       "Google Analytics can help us to improve app\u2019s traffic and performance.", "3 years");
}

TrackerInfo TrackerInfo::googleMobileAds() {
    return genericProfiling("profiling.google_mobile_ads", "Google Mobile Ads", "Google Mobile Ads",
                            Retention::thirdParty());
}

// The only generic profiling entry with a stated period, up to 13 months; the others use the
// shared third-party retention text.
TrackerInfo TrackerInfo::inMobi() {
    return genericProfiling("profiling.in_mobi", "InMobi", "InMobi", Calendar::upToNMonths(13));
}

TrackerInfo TrackerInfo::metaAudienceNetwork() {
    return genericProfiling("profiling.meta", "Meta Audience Network", "Meta Audience Network",
                            Retention::thirdParty());
}

TrackerInfo TrackerInfo::fyber() {
    return genericProfiling("profiling.fyber", "Fyber", "Fyber", Retention::thirdParty());
}

TrackerInfo TrackerInfo::ironSource() {
    return genericProfiling("profiling.iron_source", "IronSource SDK", "IronSource SDK", Retention::thirdParty());
}

TrackerInfo TrackerInfo::mintegral() {
    return genericProfiling("profiling.mintegral", "Mintegral SDK", "Mintegral SDK", Retention::thirdParty());
}

TrackerInfo TrackerInfo::vungle() {
    return genericProfiling("profiling.vungle", "Vungle", "Vungle", Retention::thirdParty());
}

}  // namespace zntlegal
