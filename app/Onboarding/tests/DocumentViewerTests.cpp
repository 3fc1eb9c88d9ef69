// The legal document viewer: one request per setting of the document, the
// page only after the app API delivered, the owner told after the page load
// started, errors in the banner, vertical scrolling only, and a web view
// that stays on the support site.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>


#include "LegalScreensTestSupport.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "sandbox/testing/FixedReply.hpp"

namespace quorvo::onboarding::test {
namespace {

using Type = DocumentViewController::DocumentType;

// Puts viewers on one navigation stack over a plain root controller, so a test can push a viewer,
// pop it and push the next in the same window.
class DocumentViewer : public LegalScreenTest {
protected:
    // Loads the viewer's view before any document is set, so a setDocument() that follows takes
    // the path that sends its request at once.
    void open(const std::shared_ptr<DocumentViewController>& viewer) {
        if (!window) window = show(navigation);
        navigation->pushViewController(viewer, false);
        world.runUntilIdle();
    }
    std::shared_ptr<platform::ui::NavigationController> navigation =
        std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(DocumentViewer, ADocumentSetBeforeTheViewLoadsIsRequestedOnceWhenItLoads) {
    auto viewer = std::make_shared<DocumentViewController>();
    std::vector<std::string> bodies;
    // Starts at -1 to tell a callback that never ran from one that ran before the page load
    // started, which would leave 0.
    int pageLoadsWhenTold = -1;
    // The viewer is captured by reference. A copied shared pointer inside its own callback would
    // keep it alive for good.
    viewer->onLoaded = [&](std::shared_ptr<const sdk::DocumentObject> document) {
        bodies.push_back(document->body.value_or(""));
        pageLoadsWhenTold = int(viewer->webView->loadedRequests().size());
    };
    // With no view yet, the viewer just remembers the type, and loading the view sends the
    // request.
    viewer->setDocument(Type::termsOfService);
    world.runUntilIdle();
    EXPECT_TRUE(received("/v3/terms-of-service").empty()) << "nothing before the view loads";

    window = show(navigation);
    navigation->pushViewController(viewer, false);
    viewer->view();  // loads it: the request starts
    EXPECT_EQ(viewer->title(), "Terms of Service");
    EXPECT_EQ(viewer->view()->accessibilityIdentifier(), "TermsOfService");
    EXPECT_TRUE(viewer->syncIndicator->isAnimating);
    EXPECT_FALSE(viewer->webView->url()) << "no page before the app API answered";
    ASSERT_TRUE(waitFor([&] { return !bodies.empty(); }));
    // The callback saw one load already recorded, so an owner that reacts to it finds the page
    // under way.
    EXPECT_EQ(pageLoadsWhenTold, 1) << "told after the page load started";
    ASSERT_TRUE(waitFor([&] { return viewer->webView->url() == DocumentViewController::pageURL(Type::termsOfService); }));
    EXPECT_EQ(viewer->webView->pageTitle(), "Terms of Service");
    EXPECT_EQ(viewer->webView->loadedRequests().back().timeoutInterval(), 60);
    // The body handed to the owner is the exact document text: its hash equals the hash of what
    // the sandbox serves.
    EXPECT_EQ(documentHash(sandbox::termsOfServiceDocument), *ConsentManager::sha256Hash(bodies.front()));
    EXPECT_FALSE(viewer->syncIndicator->isAnimating);
    // Setting the document and then loading the view must not add up to two requests.
    EXPECT_EQ(received("/v3/terms-of-service").size(), 1u);

    // A later setting with the view loaded: one request at once.
    viewer->setDocument(Type::privacyPolicy);
    // The title and the identifier change with the setting itself, before the new document has
    // arrived.
    EXPECT_EQ(viewer->title(), "Privacy Policy");
    EXPECT_EQ(viewer->view()->accessibilityIdentifier(), "PrivacyPolicy");
    ASSERT_TRUE(waitFor([&] { return bodies.size() == 2; }));
    EXPECT_EQ(received("/v3/privacy-policy").size(), 1u);
    // The new setting does not fetch the earlier document again.
    EXPECT_EQ(received("/v3/terms-of-service").size(), 1u);
    ASSERT_TRUE(waitFor([&] { return viewer->webView->url() == DocumentViewController::pageURL(Type::privacyPolicy); }));
    EXPECT_EQ(viewer->webView->pageTitle(), "Privacy Policy");
}

// The page is what the reader sees: drawn in the viewer under the bar, its
// heading and paragraphs word-wrapped in the web view's width.
TEST_F(DocumentViewer, TheLoadedPageIsDrawnOnScreen) {
    auto viewer = std::make_shared<DocumentViewController>();
    open(viewer);
    viewer->setDocument(Type::termsOfService);
    // The address is set once the page has loaded, and the picture must not be taken before that.
    ASSERT_TRUE(waitFor([&] { return viewer->webView->url().has_value(); }));
    const auto picture = platform::screenshot::drawScreen();
    auto drawn = [&](std::string_view line) {
        // Compares whole drawn lines, not parts of them. \"the call is recorded.\" matches because
        // the paragraph breaks just before it, so a different text width would move the break and
        // fail the test.
        return std::find(picture.texts.begin(), picture.texts.end(), line) != picture.texts.end();
    };
    EXPECT_TRUE(drawn("Terms of Service"));
    EXPECT_TRUE(drawn("the call is recorded.")) << ::testing::PrintToString(picture.texts);
    EXPECT_TRUE(drawn("\u00a9 Quorvo"));
    // White behind the page's text, inside the web view's frame.
    const auto frame = viewer->webView->convert(viewer->webView->bounds(), nullptr);
    const auto& bitmap = picture.bitmap;
    // Three points in from the right and bottom edges, a place inside the frame and away from the
    // text.
    const auto x = static_cast<std::size_t>(frame.origin.x + frame.size.width - 3);
    const auto y = static_cast<std::size_t>(frame.origin.y + frame.size.height - 3);
    // The bitmap is stored row by row with four bytes to a pixel. At a width of 320, the pixel at
    // x 10 and y 2 starts at byte (2 * 320 + 10) * 4 = 2600. Its first three bytes are red, green
    // and blue.
    const auto* pixel = &bitmap.rgba[(y * static_cast<std::size_t>(bitmap.width) + x) * 4];
    EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(DocumentViewer, TheWebViewFollowsLinksOnTheSupportSiteOnly) {
    auto viewer = std::make_shared<DocumentViewController>();
    open(viewer);
    viewer->setDocument(Type::privacyPolicy);
    auto& web = *viewer->webView;
    ASSERT_TRUE(waitFor([&] { return web.url() == DocumentViewController::pageURL(Type::privacyPolicy); }));

    const auto site = sandbox->baseURL();
    const auto host = *platform::URL::make(site)->host();
    // Two ways of leaving the site: another host, and the site's own host and port under plain
    // http. The second shows that a matching host is not enough.
    for (const char* elsewhere : {"https://www.example.com/recording-laws", "http://HOST:PORT/terms"}) {
        auto address = std::string(elsewhere);
        if (auto at = address.find("HOST:PORT"); at != std::string::npos) {
            // Replaces the nine characters of HOST:PORT with the sandbox's address after its
            // scheme.
            address.replace(at, 9, site.substr(site.find("://") + 3));  // the site over plain HTTP
        }
        web.followLink({address, "Elsewhere"});
        world.runUntilIdle();
        // The refused link is still recorded as a navigation, with cancel as its decision.
        EXPECT_EQ(web.navigations().back().decision, platform::web::NavigationActionPolicy::cancel) << address;
    }
    // The one request is the document page from the start of the test; neither refused link got as
    // far as loading.
    EXPECT_EQ(web.loadedRequests().size(), 1u) << "nothing fetched off the site";

    // The positive case: a link on the site itself is allowed and becomes the second loaded
    // request.
    web.followLink({site + "/terms", "Terms"});
    EXPECT_EQ(web.navigations().back().decision, platform::web::NavigationActionPolicy::allow);
    ASSERT_TRUE(waitFor([&] { return web.pageTitle() == "Terms of Service"; }));
    EXPECT_EQ(web.loadedRequests().size(), 2u);
    EXPECT_EQ(web.url()->host(), host);
}

TEST_F(DocumentViewer, ThePageScrollsVerticallyOnly) {
    auto viewer = std::make_shared<DocumentViewController>();
    open(viewer);
    auto& scroll = *viewer->webView->scrollView();
    // Content large enough to scroll both ways, so the horizontal offset is not held at 0 merely
    // for lack of room.
    scroll.setContentSize({2000, 4000});
    scroll.setContentOffset({120, 300});
    // The offset (120, 300) ends as (0, 300): the sideways part is dropped and the vertical part
    // kept.
    EXPECT_EQ(scroll.contentOffset().x, 0);
    EXPECT_EQ(scroll.contentOffset().y, 300);
}

TEST_F(DocumentViewer, OutsideANavigationControllerNothingIsShownOrRequested) {
    auto viewer = std::make_shared<DocumentViewController>();
    auto alone = std::make_shared<platform::ui::ViewController>();
    window = show(alone);
    // A lone controller has no navigation controller, so the push does not happen and the viewer's
    // view is never loaded.
    if (auto* navigation = alone->navigationController()) navigation->pushViewController(viewer, true);
    // Setting a document must not load the view by itself; with no view, no request goes out.
    viewer->setDocument(Type::privacyPolicy);
    world.runUntilIdle();
    EXPECT_TRUE(received("/v3/privacy-policy").empty());
    EXPECT_FALSE(viewer->isViewLoaded());
}

// Swaps the sandbox's documents for the fixed reply, so each case can choose its status and body.
class DocumentViewerFailing : public DocumentViewer {
protected:
    std::string apiPath() const override { return "/fake"; }
};

TEST_F(DocumentViewerFailing, ErrorsShowTheirTextACancelShowsNothingAndNoPageIsLoaded) {
    struct Case {
        int status;
        std::string body;
        std::string banner;
        int consentNeeded;
    };
    // A 404 shows its status as the text. A 200 whose bytes are not UTF-8 still fails, because the
    // body cannot become a string. A 451 leaves the banner empty and posts one consent
    // notification instead.
    const Case cases[] = {
        {404, "{}", "404 Error", 0},
        {200, "\xFF\xFE body", "Failed to convert the response to a string", 0},
        {451, "", "", 1},
    };
    for (const auto& c : cases) {
        reply->set(c.status, c.body);
        // Made anew for each case, so the count starts at zero and the expected 0 or 1 belongs to
        // that reply alone.
        sdk::test::NotificationCounter consent(sdk::NotificationConsentNeeded);
        int told = 0;
        auto viewer = std::make_shared<DocumentViewController>();
        viewer->onLoaded = [&](auto) { ++told; };
        open(viewer);
        viewer->setDocument(Type::privacyPolicy);
        // The indicator stops on failure as well as on success, which makes it the sign that the
        // request has ended.
        ASSERT_TRUE(waitFor([&] { return !viewer->syncIndicator->isAnimating; })) << c.status;
        world.runUntilIdle();
        EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), c.banner) << c.status;
        EXPECT_EQ(consent.count, c.consentNeeded) << c.status;
        EXPECT_EQ(told, 0);
        // A failed or cancelled request must not start the web page, since the page follows the
        // app API's delivery.
        EXPECT_TRUE(viewer->webView->navigations().empty());
        // Takes this viewer off the stack, so that the next case starts over the plain root, in
        // the window that open() made for the first.
        navigation->popViewController(false);
        after(30);  // the banner goes
    }
}

}  // namespace
}  // namespace quorvo::onboarding::test
