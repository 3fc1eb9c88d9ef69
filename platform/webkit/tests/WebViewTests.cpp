// The web view against the sandbox's pages: the delegate decides every
// navigation, only allowed ones are fetched, the page's text and links are
// read, and a decision handler called twice stops the process.
#include <gtest/gtest.h>

#include "platform/core/Fatal.hpp"
#include "platform/testing/World.hpp"
#include "platform/webkit/WebView.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace platform::web {
namespace {

// Answers every navigation at once, from inside the delegate call, and counts how each one ended.
struct Decider : WebViewNavigationDelegate {
    NavigationActionPolicy answer = NavigationActionPolicy::allow;
    // How many times the handler is called for one navigation: 1 keeps the contract, 2 breaks it
    // on purpose.
    int answers = 1;
    int finished = 0;
    int failed = 0;
    void decidePolicyForNavigationAction(WebView&, const NavigationAction&,
                                         std::function<void(NavigationActionPolicy)> handler) override {
        for (int i = 0; i < answers; ++i) handler(answer);
    }
    void didFinishNavigation(WebView&) override { ++finished; }
    void didFailNavigation(WebView&, const Error&) override { ++failed; }
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox.start(world); }
    // Runs the world until the page has arrived or failed. The limit of 50 rounds turns a load
    // that never ends into a failed expectation and not an endless loop.
    void settle() {
        for (int i = 0; i < 50 && web->isLoading(); ++i) world.runUntilIdle();
    }
    // Declared before the sandbox that is started on it, so it is destroyed after it.
    test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<WebView> web = std::make_shared<WebView>(ui::Rect{0, 0, 320, 480}, WebViewConfiguration{});
    // The view holds its delegate weakly, so the fixture must keep this one alive.
    std::shared_ptr<Decider> decider = std::make_shared<Decider>();
};

TEST_F(WebViewTest, AnAllowedPageIsFetchedAndReadWithItsLinksInOrder) {
    web->navigationDelegate = decider;
    web->load(URLRequest(URL::make(sandbox->baseURL() + "/helpbot/?carrier=O2")));
    settle();
    EXPECT_EQ(decider->finished, 1);
    EXPECT_EQ(web->pageTitle(), "Help bot");
    EXPECT_NE(web->pageText().find("Carrier: O2"), std::string::npos);
    ASSERT_EQ(web->links().size(), 2u);
    // The href is compared as a full address on the sandbox's host, the form links take after
    // being resolved against the page.
    EXPECT_EQ(web->links()[0].href, sandbox->baseURL() + "/helpbot/answers");
    EXPECT_EQ(web->links()[0].text, "Browse answers");
    EXPECT_EQ(web->links()[1].href, "https://www.example.com/recording-laws");
}

TEST_F(WebViewTest, ACancelledNavigationFetchesNothing) {
    decider->answer = NavigationActionPolicy::cancel;
    web->navigationDelegate = decider;
    web->load(URLRequest(URL::make(sandbox->baseURL() + "/helpbot/")));
    // Returns at once, since a cancelled navigation never sets the loading state.
    settle();
    EXPECT_TRUE(web->loadedRequests().empty());
    // The action is still listed with its decision; only the list of sent requests stays empty.
    EXPECT_EQ(web->navigations().size(), 1u);
    EXPECT_EQ(web->pageText(), "");
}

TEST_F(WebViewTest, ADecisionHandlerCalledTwiceStopsTheProcess) {
    decider->answers = 2;
    web->navigationDelegate = decider;
    // The first answer starts the fetch and the second reaches the fatal hook. As the delegate
    // answers synchronously, the exception comes out through load itself.
    EXPECT_THROW(web->load(URLRequest(URL::make(sandbox->baseURL() + "/helpbot/"))), FatalError);
}

TEST_F(WebViewTest, AnUnreachablePageFailsTheNavigation) {
    web->navigationDelegate = decider;
    // No server is expected on port 1, so the session reports an error and the view passes it on
    // as a failed navigation.
    web->load(URLRequest(URL::make("https://127.0.0.1:1/nothing")));
    settle();
    EXPECT_EQ(decider->failed, 1);
    EXPECT_EQ(decider->finished, 0);
}

}  // namespace
}  // namespace platform::web
