/*
 * Fills the view data of a tracking-consent screen from a remote dictionary or from localized
 * texts. The remote constructor is all or nothing: if one of its six values can't be read, the
 * whole object becomes fallback(), so remote and local texts don't mix.
 */
#include "QuorvoManagers/AllowTrackingViewData.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/RemoteValues.hpp"

namespace quorvo::managers {

AllowTrackingViewData AllowTrackingViewData::fallback() {
    AllowTrackingViewData data;
    data.titleText = ui::localized("label.att_title");
    data.details1Text = ui::localized("label.att_details_experience");
    data.details2Text = ui::localized("label.att_details_analytics");
    return data;
}

AllowTrackingViewData::AllowTrackingViewData(const platform::PropertyList::Dictionary& remote) {
    const auto show = remoteBool(remote, "show");
    const auto variation = remoteInteger(remote, "variation");
    const auto darkMode = remoteBool(remote, "use_dark_mode");
    const auto title = remoteString(remote, "title_text");
    const auto details1 = remoteString(remote, "details1_text");
    const auto details2 = remoteString(remote, "details2_text");
    if (!show || !variation || !darkMode || !title || !details1 || !details2) {
        *this = fallback();
        return;
    }
    // The local show hides the member of the same name, hence this->; darkMode below needs it too.
    this->show = *show;
    // Variation 1 gives v1 and 2 gives v2; other numbers, such as 0 or 7, give v3.
    variant = *variation == 1 ? AllowTrackingVariant::v1
              : *variation == 2 ? AllowTrackingVariant::v2
                                : AllowTrackingVariant::v3;
    titleText = *title;
    details1Text = *details1;
    details2Text = *details2;
    this->darkMode = *darkMode;
}

}  // namespace quorvo::managers
