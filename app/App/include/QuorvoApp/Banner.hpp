#pragma once
// A remotely configured image banner. It shows the banner of the app API's
// configuration (the configuration service's record, refreshed on
// "QuorvoSDK.NotificationConfigUpdated"): the image from the caches folder
// ("banner." + MD5 of identifier and image address), otherwise downloaded
// and then cached; a tap opens the banner's address. The screen that hosts
// it sets `onLoaded` and reveals it once an image is in place.
//
// Failures are printed ("[Banner] ...") and leave the previous image. A new
// configuration with the same identifier and image address changes nothing,
// even after a failed download. An image that arrives after the banner has
// moved on to other details is cached but not shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::app {

class Banner : public platform::ui::View {
public:
    /// The name of the banner's interface file.
    static constexpr std::string_view nibName = "Banner";
    /// How far outside its edges a tap still counts.
    static constexpr double tapSlop = 10;

    struct BannerDetails {
        std::optional<std::string> clickURL;
        std::optional<std::string> identifier;
        std::optional<std::string> imageURL;
        std::optional<std::string> text;  // kept, not shown
    };

    /// Runs the set-up: the nib's content, the configuration observer, and a
    /// first look at the configuration on the main queue.
    static std::shared_ptr<Banner> make(platform::ui::Rect frame);
    explicit Banner(platform::ui::Rect frame);
    ~Banner() override;

    /// The nib's image view (an outlet; required).
    std::weak_ptr<platform::ui::ImageView> imageView;
    /// The nib's content view.
    std::shared_ptr<platform::ui::View> view;
    bool isLoaded = false;
    std::function<void()> onLoaded;
    BannerDetails details;

    void notificationConfigUpdated() { updateFromConfig(); }
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

    void updateFromConfig();
    /// The cache file of these details; nothing without identifier, image
    /// address or caches folder.
    static std::optional<platform::URL> imageFileURL(const BannerDetails& details);
    static std::optional<platform::ui::Image> cachedImage(const BannerDetails& details);
    void downloadImage(const BannerDetails& details);
    static void saveImage(const std::optional<platform::ui::Image>& image, const BannerDetails& details);

private:
    void setup();
    void show(std::optional<platform::ui::Image> image);
};

}  // namespace quorvo::app
