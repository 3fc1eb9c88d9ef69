#pragma once
// The trackers (analytics and profiling services) whose consent is
// collected, the catalogue of predefined ones, and the consent state that the
// tracking-consent client publishes.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::ui {
class ViewController;
}  // namespace platform::ui

namespace zntlegal {

enum class TrackerCategory { analytics, profiling };

/// "analytics" or "profiling".
std::string_view rawValue(TrackerCategory category) noexcept;
/// Exactly "analytics" or "profiling" (letter case counts); nothing else.
std::optional<TrackerCategory> trackerCategory(std::string_view raw) noexcept;
/// The category's localised title and subtitle in the privacy settings.
const std::string& title(TrackerCategory category);
const std::string& subtitle(TrackerCategory category);

struct TrackerInfo {
    /// In the catalogue: the category's raw value, a point and the tracker's
    /// key ("profiling.adjust").
    std::string id;
    std::string title;
    TrackerCategory category;
    std::optional<platform::URL> policyURL;
    std::string description;
    std::string retention;

    /// The address comes last, unlike the fields.
    TrackerInfo(std::string id, std::string title, TrackerCategory category, std::string description,
                std::string retention, std::optional<platform::URL> policyURL = std::nullopt);

    /// The description, two line breaks, the retention label, one line
    /// break and the retention.
    std::string fullDescription() const;

    friend bool operator==(const TrackerInfo&, const TrackerInfo&) = default;
    std::size_t hashValue() const;

    // The catalogue: a new value on every call.
    static TrackerInfo zntProfiling(std::string_view name);
    static TrackerInfo adjust();
    static TrackerInfo appLovin();
    static TrackerInfo chartboost();
    static TrackerInfo firebaseProfiling();
    static TrackerInfo firebaseAnalytics();
    static TrackerInfo flurry();
    static TrackerInfo googleAnalytics();
    static TrackerInfo googleMobileAds();
    static TrackerInfo inMobi();
    static TrackerInfo metaAudienceNetwork();
    static TrackerInfo fyber();
    static TrackerInfo ironSource();
    static TrackerInfo mintegral();
    static TrackerInfo vungle();
};

}  // namespace zntlegal

template <>
struct std::hash<zntlegal::TrackerInfo> {
    std::size_t operator()(const zntlegal::TrackerInfo& info) const { return info.hashValue(); }
};

namespace zntlegal {

struct TrackingConsentState {
    /// Whether the host must present the consent banner now.
    struct ShouldShow {
        /// Gives the banner's view controller; call it on the main thread.
        using Presenter = std::function<std::shared_ptr<platform::ui::ViewController>()>;

        static ShouldShow banner(Presenter presenter) { return ShouldShow{std::move(presenter)}; }
        static ShouldShow nothing() { return ShouldShow{std::nullopt}; }

        bool isBanner() const noexcept { return presenter_.has_value(); }
        /// The presenter of a `banner`; nothing for `nothing`.
        const Presenter* presenter() const noexcept { return presenter_ ? &*presenter_ : nullptr; }

        /// Equal when the same case, whatever the presenters.
        friend bool operator==(const ShouldShow& a, const ShouldShow& b) noexcept {
            return a.isBanner() == b.isBanner();
        }

    private:
        explicit ShouldShow(std::optional<Presenter> presenter) : presenter_(std::move(presenter)) {}
        std::optional<Presenter> presenter_;
    };

    ShouldShow shouldShow = ShouldShow::nothing();
    /// Every registered tracker: true when the user accepted it.
    std::unordered_map<TrackerInfo, bool> trackers;

    friend bool operator==(const TrackingConsentState&, const TrackingConsentState&) = default;
};

}  // namespace zntlegal

template <>
struct platform::RawRepresentable<zntlegal::TrackerCategory> {
    static constexpr std::array<std::pair<zntlegal::TrackerCategory, std::string_view>, 2> cases{
        {{zntlegal::TrackerCategory::analytics, "analytics"}, {zntlegal::TrackerCategory::profiling, "profiling"}}};
};

template <>
struct std::hash<zntlegal::TrackerCategory> {
    std::size_t operator()(zntlegal::TrackerCategory category) const noexcept {
        return std::hash<std::string_view>{}(zntlegal::rawValue(category));
    }
};
