/*
 * Shows a promotional image that the remote configuration describes and opens its web page when
 * tapped. setup() loads the view, listens for configuration updates and queues a first look at the
 * configuration. updateFromConfig() then compares the configured banner with the one in details,
 * and shows the image from the disk cache or downloads it. A finished download returns to the main
 * queue, where it is shown if it still matches details and is then written to the cache.
 */
#include "QuorvoApp/Banner.hpp"

#include <algorithm>
#include <cctype>

#include "Cryptalis/Hash.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Touch.hpp"

namespace quorvo::app {

using namespace platform::ui;

namespace {

constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// The "Banner" interface file: a content view holding the image view, which
// fills it; the image view is the owner's outlet.
std::vector<std::shared_ptr<View>> bannerNib(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 100});
    auto image = std::make_shared<ImageView>(Rect{0, 0, 375, 100});
    image->autoresizingMask = flexibleSize;
    image->contentMode = ContentMode::scaleAspectFill;
    image->setClipsToBounds(true);
    image->setAccessibilityIdentifier("bannerImage");
    content->addSubview(image);
    // The outlet is a weak reference; the content view is what keeps the image view alive, through
    // addSubview().
    if (auto* banner = dynamic_cast<Banner*>(owner)) banner->imageView = image;
    return {content};
}

std::string lowerHex(const platform::Data& bytes) { return bytes.hexString(); }

}  // namespace

// Set-up is a separate step because it calls shared_from_this(), which works only once a
// shared_ptr owns the banner. A Banner built directly has no content until setup() runs.
std::shared_ptr<Banner> Banner::make(Rect frame) {
    auto banner = std::make_shared<Banner>(frame);
    banner->setup();
    return banner;
}

Banner::Banner(Rect frame) : View(frame) {}

Banner::~Banner() { platform::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this)); }

void Banner::setup() {
    if (!Nib::exists(nibName)) Nib::registerNib(std::string(nibName), bannerNib);
    const auto objects = Nib::load(nibName, this);
    if (objects.empty()) platform::fatalError("The Banner nib has no top-level object");
    if (imageView.expired()) platform::fatalError("The Banner nib did not connect its imageView outlet");
    view = objects.front() ? objects.front() : std::make_shared<View>();
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    view->autoresizingMask = flexibleSize;
    addSubview(view);

    std::weak_ptr<Banner> weak = sharedAs<Banner>();
    platform::NotificationCenter::defaultCenter()->addObserver(
        std::static_pointer_cast<const void>(shared_from_this()), std::string(sdk::NotificationConfigUpdated), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->notificationConfigUpdated();
        });
    // The first update is queued rather than run at once, so a caller on the main queue can still
    // set onLoaded after make() returns and before an image is shown.
    platform::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->updateFromConfig();
    });
}

void Banner::updateFromConfig() {
    auto root = sdk::QuorvoSDK::shared();
    if (!root || !root->config) return;
    const auto record = root->config->config;
    if (!record) return;
    const auto& banner = record->banner;
    // The image address, click address and identifier are all required; the text may be missing.
    if (!banner.imageURL || !banner.clickURL || !banner.identifier) return;
    // An update that repeats the same identifier and image address stops here, so it neither
    // reloads the image nor calls onLoaded again.
    if (details.identifier && details.imageURL && *details.identifier == *banner.identifier &&
        *details.imageURL == *banner.imageURL) {
        return;
    }
    // The details are stored before the image arrives, because the download's completion compares
    // its own copy with them.
    details = BannerDetails{banner.clickURL, banner.identifier, banner.imageURL, banner.text};
    if (auto image = cachedImage(details)) {
        show(std::move(image));
    } else {
        downloadImage(details);
    }
}

// An empty optional is passed on to the image view as well, and still counts as loaded. isLoaded
// is set first so that onLoaded already sees it as true.
void Banner::show(std::optional<Image> image) {
    if (auto target = imageView.lock()) target->setImage(std::move(image));
    isLoaded = true;
    if (onLoaded) onLoaded();
}

std::optional<platform::URL> Banner::imageFileURL(const BannerDetails& details) {
    if (!details.identifier || !details.imageURL) return std::nullopt;
    const auto caches = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    if (caches.empty()) return std::nullopt;
    // The file name depends on both the identifier and the image address, so a change in either
    // leads to a different file. The MD5 digest has 16 bytes, giving 32 hex digits after "banner."
    // whatever characters the address contains.
    const auto key = *details.identifier + *details.imageURL;
    const auto digest = cryptalis::Hash::digest(
        std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), cryptalis::Hash::Algorithm::MD5);
    return caches.front().appendingPathComponent("banner." + lowerHex(digest));
}

// Returns nothing when the file is absent, can't be read or doesn't decode, and updateFromConfig()
// answers each of these with a download.
std::optional<Image> Banner::cachedImage(const BannerDetails& details) {
    const auto file = imageFileURL(details);
    if (!file) {
        platform::console::print("[Banner] Failed to get banner image from disk because the image path is nil");
        return std::nullopt;
    }
    if (!platform::FileManager::defaultManager()->fileExists(file->path())) return std::nullopt;
    std::optional<Image> image;
    try {
        image = Image::fromData(platform::dataContentsOf(*file).bytes());
    } catch (const platform::Error&) {
        image.reset();
    }
    if (!image) platform::console::print("[Banner] Failed to load image at path: " + file->path());
    return image;
}

void Banner::downloadImage(const BannerDetails& details) {
    if (!details.imageURL) {
        platform::console::print("[Banner] Failed to download the banner because we don't have an image url");
        return;
    }
    if (details.imageURL->empty()) return;
    const auto url = platform::URL::make(*details.imageURL);
    if (!url) {
        platform::console::print("[Banner] Failed to download the banner because the image url is invalid: " +
                                 *details.imageURL);
        return;
    }
    std::weak_ptr<Banner> weak = sharedAs<Banner>();
    auto session = platform::net::URLSession::make(platform::net::URLSessionConfiguration::ephemeral());
    session
        ->dataTask(*url,
                   [weak, copied = details](std::optional<platform::Data> data,
                                            std::optional<platform::net::HTTPURLResponse> response,
                                            std::optional<platform::Error> error) {
                       if (error) {
                           platform::console::print("[Banner] Failed to download the banner image: " +
                                                    error->localizedDescription());
                           return;
                       }
                       if (!response) {
                           platform::console::print(
                               "[Banner] Failed to download the banner image because the response is nil");
                           return;
                       }
                       if (!data) {
                           platform::console::print(
                               "[Banner] Failed to download the banner image because no data was returned");
                           return;
                       }
                       // Any status counts as a reply; bytes that are no image show nothing.
                       auto image = Image::fromData(data->bytes());
                       // The view and its details are used on the main queue, so the result hops
                       // there first. Suppose banner A is requested and the configuration moves on
                       // to B before the reply: the comparison fails, B's view is left alone, and
                       // A's image is saved under A's file name. If the banner itself is gone,
                       // nothing is shown or saved.
                       platform::DispatchQueue::main().async([weak, image, copied] {
                           auto self = weak.lock();
                           if (!self) return;
                           // The banner may have moved on to other details
                           // meanwhile: a late image is only cached.
                           if (self->details.identifier == copied.identifier &&
                               self->details.imageURL == copied.imageURL) {
                               self->show(image);
                           }
                           saveImage(image, copied);
                       });
                   })
        ->resume();
}

void Banner::saveImage(const std::optional<Image>& image, const BannerDetails& details) {
    const auto file = imageFileURL(details);
    if (!file) {
        platform::console::print("[Banner] Failed to save banner image to disk because the image path is nil");
        return;
    }
    auto files = platform::FileManager::defaultManager();
    // The old file goes first, even when there is no new image, so bytes that didn't decode leave
    // no stale file behind. A failed removal is only logged and the write is still tried.
    if (files->fileExists(file->path())) {
        try {
            files->removeItem(*file);
        } catch (const platform::Error& e) {
            platform::console::print("[Banner] Failed to delete existing banner from disk: " + e.localizedDescription());
        }
    }
    if (!image) return;
    // The cache holds PNG data whatever format was downloaded, since the decoded image is encoded
    // again.
    const auto png = image->pngData();
    if (!png) {
        platform::console::print("[Banner] Failed to save banner image to disk because the image failed to convert to data");
        return;
    }
    try {
        platform::writeData(platform::Data(*png), *file);
    } catch (const platform::Error& e) {
        platform::console::print("[Banner] Failed to save banner image to disk: " + e.localizedDescription());
    }
}

void Banner::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    // Full opacity comes back before any of the checks below, so a touch that opens nothing
    // restores it too.
    setAlpha(1);
    if (touches.empty() || !touches.front()) return;
    const auto location = touches.front()->location(this);
    // Negative insets enlarge the rectangle: a banner 375 wide accepts x from -tapSlop to about
    // 375 + tapSlop, so a finger that slips slightly over the edge still counts as a tap.
    if (!bounds().insetBy(-tapSlop, -tapSlop).contains(location)) return;
    if (!details.clickURL) return;
    const auto url = platform::URL::make(*details.clickURL);
    if (!url) return;
    // The address comes from the remote configuration: only a web page is
    // opened, never another scheme (a call, or one of the app's own hosts).
    auto scheme = url->scheme().value_or("");
    // Lowering the case lets "HTTPS" pass the comparison. The lambda takes an unsigned char
    // because std::tolower is undefined for negative values other than EOF.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https") {
        platform::console::print("[Banner] Not opening an address that is not https: " + *details.clickURL);
        return;
    }
    platform::app::Application::shared()->open(*url);
}

}  // namespace quorvo::app
