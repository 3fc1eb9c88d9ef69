// The remote banner against the sandbox's banner configuration and image,
// and the what's-new screen, through the UI driver on virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoApp/AnnouncementViewController.hpp"
#include "QuorvoApp/Banner.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::app;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;
namespace sb = quorvo::sandbox;

namespace {

// The frame spans x from 20 to 320, so half its width is 150. The tap test derives its distances
// from that half.
constexpr ui::Rect bannerFrame{20, 200, 300, 80};

// Each test starts with a running sandbox, a bundle that points at it and an empty screen, but no
// banner and no SDK root. A test may change the banner row with configure() first, then calls
// placeBanner(), which fetches the configuration. Later changes to the row reach the banner
// through refreshConfiguration().
class BannerTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        // The sandbox must run before Info.json is written, because its base address goes into
        // that file.
        sandbox.start(world);
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir / "en.lproj");
        // The temporary streams here and below are closed at the end of their statements, so both
        // files are complete on disk before the bundle path is set.
        std::ofstream(dir / "Info.json") << R"({"API URL":")" << sandbox->baseURL() << R"("})";
        std::ofstream(dir / "en.lproj" / "Localizable.strings")
            << "\"announcement.title\" = \"What's new\";\n\"announcement.date\" = \"May 2026\";\n"
               "\"announcement.content\" = \"Faster transcripts.\";\n\"announcement.cta\" = \"Continue\";\n";
        platform::Bundle::setMainBundlePath(dir);
        platform::FileManager::prepareContainer();  // the device's caches folder
        window = show(screen);
    }

    /// The banner row of the sandbox's configuration.
    void configure(const char* image, const char* click, const char* identifier) {
        // This changes only the stored row. Nothing reaches a banner until the next fetch, so call
        // it before placeBanner() or refreshConfiguration(). A null argument is stored as SQL
        // NULL.
        sandbox->database().execute("UPDATE app_banner SET image_url = ?, click_url = ?, identifier = ? WHERE id = 1",
                                    {value(image), value(click), value(identifier)});
    }
    // The null check has to come first, since building a std::string from a null pointer is
    // undefined behaviour.
    static sb::Database::Value value(const char* text) {
        return text ? sb::Database::Value(std::string(text)) : sb::Database::Value(nullptr);
    }
    /// The app API root fetches the configuration; the banner shows it.
    std::shared_ptr<Banner> placeBanner() {
        // The root is kept in the fixture because refreshConfiguration() goes through it. Until
        // this line has run the pointer is null.
        root = quorvo::sdk::QuorvoSDK::shared();
        auto banner = Banner::make(bannerFrame);
        banner->setAccessibilityIdentifier("banner");
        // The callback is set before the network settles, so the load that happens during the wait
        // is counted.
        banner->onLoaded = [this] { ++loads; };
        screen->view()->addSubview(banner);
        settleNetwork();
        return banner;
    }
    void settleNetwork() {
        // The predicate never holds, so the wait runs to its limit and does not stop at a first
        // success. Tests can therefore also check that no request or load took place.
        quorvo::sdk::test::settleUntil(world, [] { return false; }, 20);
        ui.settle();
    }
    // Counts only image downloads. The configuration fetch is also received by the sandbox, but
    // its path lies outside /static/. Each comparison adds 0 or 1.
    std::size_t imageRequests() {
        std::size_t n = 0;
        for (const auto& r : sandbox->receivedRequests()) n += r.path.starts_with("/static/");
        return n;
    }
    // The cast is to a reference, so an element of another type throws std::bad_cast and does not
    // yield null.
    const ui::ImageView& bannerImage() { return dynamic_cast<const ui::ImageView&>(ui.element(byId("bannerImage"))); }
    void refreshConfiguration() {
        // Needs placeBanner() to have run, as it sets the root.
        root->config->refreshLoggingFailures();
        settleNetwork();
    }

    // As the first member it is destroyed last, so the fixture lets go of the root, window and
    // screen while the sandbox still exists.
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<quorvo::sdk::QuorvoSDK> root;
    // Shared by the banners of a test that hook it up, so a second banner continues the count of
    // the first.
    int loads = 0;
};

TEST_F(BannerTest, TheConfiguredImageIsDownloadedShownAndCachedOnce) {
    auto banner = placeBanner();
    EXPECT_TRUE(banner->isLoaded);
    EXPECT_EQ(loads, 1);
    // These two are assertions that end the test, because the lines after them dereference the
    // image and its bitmap.
    ASSERT_TRUE(bannerImage().image());
    ASSERT_NE(bannerImage().image()->bitmap(), nullptr);
    EXPECT_EQ(bannerImage().image()->bitmap()->width, 64);
    EXPECT_EQ(banner->details.identifier, "welcome-1");
    EXPECT_EQ(banner->details.text, "Welcome");
    EXPECT_EQ(imageRequests(), 1u);
    const auto file = Banner::imageFileURL(banner->details);
    ASSERT_TRUE(file);
    EXPECT_TRUE(platform::FileManager::defaultManager()->fileExists(file->path()));

    // The same identifier and address again: no request, no new load.
    refreshConfiguration();
    EXPECT_EQ(imageRequests(), 1u);
    EXPECT_EQ(loads, 1);

    // A later banner view finds the image in the cache.
    auto second = Banner::make(bannerFrame);
    // The callback is set after make() has returned and is still called, so a cached image is not
    // announced from inside make(). This banner is never added to a view, so loading does not
    // depend on being on screen.
    second->onLoaded = [this] { ++loads; };
    settleNetwork();
    EXPECT_TRUE(second->isLoaded);
    EXPECT_EQ(loads, 2);
    // Two loads but still one request: the second image came from the file.
    EXPECT_EQ(imageRequests(), 1u);
}

TEST_F(BannerTest, TheCacheFileIsNamedByTheMD5OfIdentifierAndAddress) {
    // The identifier is the second field and the image address the third. The other two are empty
    // here and a file name still results, so the name needs only this pair.
    const auto file = Banner::imageFileURL({std::nullopt, "welcome-1", "https://cdn.example/b.png", std::nullopt});
    ASSERT_TRUE(file);
    const auto caches = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    // The literal name pins how the two strings are combined. A change there would leave images
    // cached under the earlier name unfound.
    EXPECT_EQ(file->path(), caches.front().appendingPathComponent("banner.aa07b8d4e1952ddc58432e9b9276880b").path());
    // If either part of the pair is missing there is no file address. cachedImage() then returns
    // nothing and logs the message checked below.
    EXPECT_FALSE(Banner::imageFileURL({"https://x", std::nullopt, "https://cdn.example/b.png", std::nullopt}));
    EXPECT_FALSE(Banner::cachedImage({"https://x", "id", std::nullopt, std::nullopt}));
    EXPECT_TRUE(world.console().contains(
        "[Banner] Failed to get banner image from disk because the image path is nil"));
}

TEST_F(BannerTest, AnIncompleteOrUnusableConfigurationLeavesTheBannerAsItIs) {
    configure("/static/banner.png", nullptr, "welcome-2");  // no click address
    auto banner = placeBanner();
    EXPECT_FALSE(banner->isLoaded);
    // The incomplete configuration is not taken over even in part: the identifier stays unset
    // although the row has one.
    EXPECT_FALSE(banner->details.identifier);
    EXPECT_EQ(imageRequests(), 0u);

    configure("not a url", "https://example.invalid/offer", "welcome-3");
    refreshConfiguration();
    EXPECT_TRUE(world.console().contains(
        "[Banner] Failed to download the banner because the image url is invalid: not a url"));
    // This configuration is complete, so the banner adopts its details before the image address
    // proves unusable. New details therefore do not imply a loaded banner.
    EXPECT_EQ(banner->details.identifier, "welcome-3");
    EXPECT_FALSE(banner->isLoaded);

    // A cached file that is no image is reported and then downloaded over.
    configure("/static/banner.png", "https://example.invalid/offer", "welcome-4");
    auto details = Banner::BannerDetails{std::nullopt, "welcome-4", sandbox->baseURL() + "/static/banner.png", std::nullopt};
    // The file must lie at the path for the full address, base included, because the name is
    // derived from it. It has to exist before the refresh so that the banner tries it first.
    platform::writeData(platform::Data::fromString("not a png"), *Banner::imageFileURL(details));
    refreshConfiguration();
    EXPECT_TRUE(world.console().contains("[Banner] Failed to load image at path: "));
    EXPECT_TRUE(banner->isLoaded);
    // The count covers the whole test, so neither of the two earlier configurations sent an image
    // request.
    EXPECT_EQ(imageRequests(), 1u);
    EXPECT_TRUE(Banner::cachedImage(details)) << "the downloaded image replaced the damaged file";
}

TEST_F(BannerTest, ADownloadThatIsNoImageStillLoadsAndRemovesTheOldFile) {
    // The route has to be in place before placeBanner(), which fetches the configuration and then
    // the image. The body is plain text, so it cannot be read as an image.
    sandbox->router().add("GET", "/static/broken.png", [](const sb::Request&, sb::Sandbox&) {
        return sb::Response::text(404, "gone");
    });
    configure("/static/broken.png", "https://example.invalid/offer", "broken-1");
    const Banner::BannerDetails details{std::nullopt, "broken-1", sandbox->baseURL() + "/static/broken.png", std::nullopt};
    // An older file for the same pair that does not load as an image.
    platform::writeData(platform::Data::fromString("stale"), *Banner::imageFileURL(details));

    auto banner = placeBanner();
    // isLoaded means that the attempt has finished, not that there is a picture: the image view
    // below is empty.
    EXPECT_TRUE(banner->isLoaded);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(bannerImage().image());
    EXPECT_FALSE(platform::FileManager::defaultManager()->fileExists(Banner::imageFileURL(details)->path()));

    // Later announcements of the pair do not try again.
    refreshConfiguration();
    // The failed attempt counts as loaded for this pair, so the count stays at 1.
    EXPECT_EQ(imageRequests(), 1u);
}

TEST_F(BannerTest, AnImageForDetailsTheBannerHasLeftIsCachedButNotShown) {
    sandbox->router().add("GET", "/static/old.png", [](const sb::Request&, sb::Sandbox&) {
        return sb::Response::text(404, "gone");
    });
    auto banner = placeBanner();
    ASSERT_EQ(loads, 1);
    ASSERT_TRUE(bannerImage().image());
    // This is a copy, so the comparison at the end is with the details as they were before the
    // late reply.
    const auto current = banner->details;

    // The reply of a download the banner started for its previous details
    // comes in after it moved on: the current image stays.
    const Banner::BannerDetails previous{std::nullopt, "old-1", sandbox->baseURL() + "/static/old.png", std::nullopt};
    // The file serves as a marker. Its removal at the end shows that the reply was handled, so the
    // unchanged image is not just a reply that never came.
    platform::writeData(platform::Data::fromString("old"), *Banner::imageFileURL(previous));
    banner->downloadImage(previous);
    settleNetwork();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(bannerImage().image());
    EXPECT_EQ(banner->details.identifier, current.identifier);
    EXPECT_FALSE(platform::FileManager::defaultManager()->fileExists(Banner::imageFileURL(previous)->path()))
        << "the late reply still updates its own cache file";
}

TEST_F(BannerTest, ATapEndingWithinTenPointsOfTheEdgeOpensTheAddress) {
    auto banner = placeBanner();
    auto app = platform::app::Application::shared();
    // The opened values are running totals. A touch moved 158 points from the middle ends 8 points
    // past the edge and opens the address, making 2. One moved 162 points ends 12 points past it,
    // so the total stays at 2.
    const struct {
        double dx;
        std::size_t opened;
    } cases[] = {{0, 1}, {bannerFrame.size.width / 2 + 8, 2}, {bannerFrame.size.width / 2 + 12, 2}};
    for (const auto& c : cases) {
        ui.pan(byId("banner"), c.dx, 0);
        ui.settle();
        EXPECT_EQ(app->openedURLs().size(), c.opened) << c.dx;
        EXPECT_EQ(banner->alpha(), 1);
    }
    EXPECT_EQ(app->openedURLs().front().absoluteString(), "https://example.invalid/offer");
}

TEST_F(BannerTest, AnAddressThatIsNotHttpsIsNotOpened) {
    auto banner = placeBanner();
    auto app = platform::app::Application::shared();
    for (const char* address : {"quorvo://delete_account", "tel://5550100", "http://example.invalid/offer"}) {
        // The address is changed on the banner itself, without a fetch, because a tap uses the
        // details the banner holds at that moment.
        banner->details.clickURL = address;
        ui.tap(byId("banner"));
        ui.settle();
        EXPECT_TRUE(app->openedURLs().empty()) << address;
    }
    // The scheme is compared without regard to case, so the capital form opens and gives the first
    // entry in the list.
    banner->details.clickURL = "HTTPS://example.invalid/offer";
    ui.tap(byId("banner"));
    ui.settle();
    EXPECT_EQ(app->openedURLs().size(), 1u);
}

TEST_F(BannerTest, AnInterfaceFileWithoutContentOrOutletStopsTheProcess) {
    // Each factory is paired with a part of the message expected from it: the first yields no
    // views, the second a plain view that never connects the outlet.
    const std::pair<ui::Nib::Factory, const char*> cases[] = {
        {[](ui::Responder*) { return std::vector<std::shared_ptr<ui::View>>{}; }, "no top-level object"},
        {[](ui::Responder*) { return std::vector<std::shared_ptr<ui::View>>{std::make_shared<ui::View>()}; },
         "imageView outlet"},
    };
    for (const auto& [factory, message] : cases) {
        // The name may already be registered, by an earlier make() or by the previous pass, so it
        // is cleared before the broken factory goes in.
        ui::Nib::unregister(Banner::nibName);
        ui::Nib::registerNib(std::string(Banner::nibName), factory);
        try {
            Banner::make(bannerFrame);
            ADD_FAILURE() << message;
        } catch (const platform::FatalError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // Removes the last broken factory so that it does not stay registered under the banner's name.
    ui::Nib::unregister(Banner::nibName);
}

TEST_F(BannerTest, TheAnnouncementShowsItsTextsAndContinueDismissesIt) {
    auto announcement = std::make_shared<AnnouncementViewController>();
    screen->present(announcement, true);
    ui.settle();
    // The four texts come from the Localizable.strings file that SetUp() writes, so a change there
    // must be matched here.
    EXPECT_EQ(ui.text(byId("announcementTitle")), "What's new");
    EXPECT_EQ(ui.text(byId("announcementDate")), "May 2026");
    EXPECT_EQ(ui.text(byId("announcementContent")), "Faster transcripts.");
    EXPECT_EQ(ui.text(byId("announcementContinueButton")), "Continue");
    const auto& button = ui.element(byId("announcementContinueButton"));
    EXPECT_NEAR(button.frame().size.height, 50, 1e-9);
    EXPECT_NEAR(ui.element(byId("announcementTitle")).frame().origin.y, 70, 1e-9);
    EXPECT_NEAR(ui.element(byId("announcementTitle")).frame().origin.x, 20, 1e-9);

    ui.tap(byId("announcementContinueButton"));
    ui.settle();
    // The test still holds the controller at this point, so its views are gone because of the
    // dismissal and not because the controller was destroyed.
    EXPECT_FALSE(ui.exists(byId("announcementTitle")));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace
