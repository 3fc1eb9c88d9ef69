// The legal document viewer: one request per setting of the document, the
// page only after the app API delivered, the owner told after the page load
// started, errors in the banner, and vertical scrolling only.
#include <gtest/gtest.h>


#include "LegalScreensTestSupport.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "sandbox/testing/FixedReply.hpp"

namespace quorvo::onboarding::test {
namespace {

using Type = DocumentViewController::DocumentType;

class DocumentViewer : public LegalScreenTest {
protected:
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
    int pageLoadsWhenTold = -1;
    viewer->onLoaded = [&](std::shared_ptr<const sdk::DocumentObject> document) {
        bodies.push_back(document->body.value_or(""));
        pageLoadsWhenTold = viewer->webView->loadCount();
    };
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
    EXPECT_EQ(pageLoadsWhenTold, 1) << "told after the page load started";
    EXPECT_EQ(viewer->webView->url(), DocumentViewController::pageURL(Type::termsOfService));
    EXPECT_EQ(viewer->webView->currentRequest()->timeoutInterval(), 60);
    EXPECT_EQ(documentHash(sandbox::termsOfServiceDocument), *ConsentManager::sha256Hash(bodies.front()));
    EXPECT_FALSE(viewer->syncIndicator->isAnimating);
    EXPECT_EQ(received("/v3/terms-of-service").size(), 1u);

    // A later setting with the view loaded: one request at once.
    viewer->setDocument(Type::privacyPolicy);
    EXPECT_EQ(viewer->title(), "Privacy Policy");
    EXPECT_EQ(viewer->view()->accessibilityIdentifier(), "PrivacyPolicy");
    ASSERT_TRUE(waitFor([&] { return bodies.size() == 2; }));
    EXPECT_EQ(received("/v3/privacy-policy").size(), 1u);
    EXPECT_EQ(received("/v3/terms-of-service").size(), 1u);
    EXPECT_EQ(viewer->webView->url(), DocumentViewController::pageURL(Type::privacyPolicy));
}

TEST_F(DocumentViewer, ThePageScrollsVerticallyOnly) {
    auto viewer = std::make_shared<DocumentViewController>();
    open(viewer);
    auto& scroll = *viewer->webView->scrollView();
    scroll.setContentSize({2000, 4000});
    scroll.setContentOffset({120, 300});
    EXPECT_EQ(scroll.contentOffset().x, 0);
    EXPECT_EQ(scroll.contentOffset().y, 300);
}

TEST_F(DocumentViewer, OutsideANavigationControllerNothingIsShownOrRequested) {
    auto viewer = std::make_shared<DocumentViewController>();
    auto alone = std::make_shared<platform::ui::ViewController>();
    window = show(alone);
    if (auto* navigation = alone->navigationController()) navigation->pushViewController(viewer, true);
    viewer->setDocument(Type::privacyPolicy);
    world.runUntilIdle();
    EXPECT_TRUE(received("/v3/privacy-policy").empty());
    EXPECT_FALSE(viewer->isViewLoaded());
}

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
    const Case cases[] = {
        {404, "{}", "404 Error", 0},
        {200, "\xFF\xFE body", "Failed to convert the response to a string", 0},
        {451, "", "", 1},
    };
    for (const auto& c : cases) {
        reply->set(c.status, c.body);
        sdk::test::NotificationCounter consent(sdk::NotificationConsentNeeded);
        int told = 0;
        auto viewer = std::make_shared<DocumentViewController>();
        viewer->onLoaded = [&](auto) { ++told; };
        open(viewer);
        viewer->setDocument(Type::privacyPolicy);
        ASSERT_TRUE(waitFor([&] { return !viewer->syncIndicator->isAnimating; })) << c.status;
        world.runUntilIdle();
        EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), c.banner) << c.status;
        EXPECT_EQ(consent.count, c.consentNeeded) << c.status;
        EXPECT_EQ(told, 0);
        EXPECT_EQ(viewer->webView->loadCount(), 0);
        navigation->popViewController(false);
        after(30);  // the banner goes
    }
}

}  // namespace
}  // namespace quorvo::onboarding::test
