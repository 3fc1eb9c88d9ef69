#pragma once
// The consent banner: asks for tracking consent while a consent is still
// undefined. It shows the library's StandardBannerUIView (styled by a
// TrackingConsentStyle) or a banner view type of the host's, and offers
// accept all (saves acceptAll), close (saves denyAll: closing is a refusal,
// not a postponement) and customize (presents the privacy settings over the
// banner). It never dismisses itself: whoever presented it removes it.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "FrittelElements/ImageButton.hpp"
#include "Nimbl/NimblManager.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace zntlegal {

inline constexpr std::string_view kBannerCloseIdentifier = "privacyBanner.close";
inline constexpr std::string_view kBannerAcceptAllIdentifier = "privacyBanner.acceptAll";
inline constexpr std::string_view kBannerCustomizeIdentifier = "privacyBanner.customize";

class StandardBannerUIView : public platform::ui::View {
public:
    using Handler = std::function<void()>;

    StandardBannerUIView(Handler handleAcceptAllTap, Handler handleCustomizeTap, Handler handleCloseTap,
                         std::optional<platform::URL> privacyPolicyURL);
    /// The banner needs its handlers: a plain frame stops the process.
    [[noreturn]] explicit StandardBannerUIView(platform::ui::Rect frame);
    /// Made in code only: from an archive, none.
    static std::shared_ptr<StandardBannerUIView> fromCoder() { return nullptr; }

    virtual void setup();
    /// Applies `trackingConsentStyle`, which must be set.
    virtual void style();
    void layoutSubviews() override;

    Handler handleAcceptAllTap;
    Handler handleCustomizeTap;
    Handler handleCloseTap;
    std::optional<platform::URL> privacyPolicyURL;
    std::optional<TrackingConsentStyle> trackingConsentStyle;

    const std::shared_ptr<platform::ui::ImageView> header;
    const std::shared_ptr<frittel::ImageButton> close;
    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<platform::ui::TextView> content;
    const std::shared_ptr<platform::ui::Button> acceptAll;
    const std::shared_ptr<platform::ui::Button> customize;
};

class BannerUIViewController : public platform::ui::ViewController {
public:
    using SettingsUI = std::function<std::shared_ptr<platform::ui::ViewController>(TrackingConsentClient::DismissCallback)>;

    struct Configuration {
        struct Standard {
            TrackingConsentStyle style;
        };
        struct CustomView {
            BannerViewType viewType;
        };
        std::variant<Standard, CustomView> value;
    };

    BannerUIViewController(SaveTrackingPreferences saveTrackingPreferences, SettingsUI settingsUI,
                           std::shared_ptr<nimbl::NimblManager> nimbl, std::optional<platform::URL> privacyPolicyURL,
                           const UIBuilder& builder);
    /// Creation from an archive is not supported: stops the process.
    [[noreturn]] static std::shared_ptr<BannerUIViewController> fromCoder();

    void loadView() override;

    const SaveTrackingPreferences saveTrackingPreferences;
    const SettingsUI settingsUI;
    const std::shared_ptr<nimbl::NimblManager> nimbl;
    const Configuration configuration;
    const std::optional<platform::URL> privacyPolicyURL;

private:
    void handleAcceptAllTap();
    void handleCloseTap();
    void handleCustomizeTap();
    void save(TrackingPreferences preferences);
};

}  // namespace zntlegal
