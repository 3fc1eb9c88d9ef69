#pragma once
// What the tracking-permission explainer screen shows, read from the remote
// "allow_tracking_screen" dictionary: "show" (Boolean), "variation" (integer;
// 1 gives v1, 2 gives v2, anything else v3), "use_dark_mode" (Boolean) and
// the three texts "title_text", "details1_text", "details2_text". When any
// of the six is missing or of another type the whole record falls back:
// hidden, v3, the localised "label.att_title", "label.att_details_experience"
// and "label.att_details_analytics", dark mode on; never a mix.
#include <string>

#include "platform/foundation/PropertyList.hpp"

namespace quorvo::managers {

enum class AllowTrackingVariant { v1, v2, v3 };

struct AllowTrackingViewData {
    bool show = false;
    AllowTrackingVariant variant = AllowTrackingVariant::v3;
    std::string titleText;
    std::string details1Text;
    std::string details2Text;
    bool darkMode = true;

    explicit AllowTrackingViewData(const platform::PropertyList::Dictionary& remote);
    /// The whole-record fallback.
    static AllowTrackingViewData fallback();

    friend bool operator==(const AllowTrackingViewData&, const AllowTrackingViewData&) = default;

private:
    AllowTrackingViewData() = default;
};

}  // namespace quorvo::managers
