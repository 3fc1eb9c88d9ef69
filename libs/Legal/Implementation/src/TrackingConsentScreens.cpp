#include "TrackingConsentScreens.hpp"

#include "platform/core/Fatal.hpp"

namespace zntlegal::detail {

std::shared_ptr<platform::ui::ViewController> makeBannerViewController(std::shared_ptr<const ConsentScreensContext>,
                                                                       const UIBuilder&) {
    platform::fatalError("The consent banner is not available in this build");
}

std::shared_ptr<platform::ui::ViewController> makeSettingsViewController(const std::shared_ptr<const ConsentScreensContext>&,
                                                                         const UIBuilder&,
                                                                         TrackingConsentClient::DismissCallback) {
    platform::fatalError("The privacy settings are not available in this build");
}

}  // namespace zntlegal::detail
