// The web view stand-in: a load asks the navigation delegate; an allowed
// request becomes the page shown and is recorded; the content scrolls.
#include "UITestSupport.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/uikit/WebView.hpp"

namespace uitest {
namespace {

// The fixture adds nothing of its own to UITest; it only gives this group of tests its name.
class WebViewTest : public UITest {};

// Allows a request only when its scheme is exactly "https" and notes each address it is asked
// about, cancelled ones included. It dereferences the request's URL, so the tests must hand it
// requests whose address parses.
class OnlyHTTPS : public WebViewNavigationDelegate {
public:
    NavigationActionPolicy decidePolicyFor(WebView&, const platform::URLRequest& request) override {
        asked.push_back(request.url()->absoluteString());
        return request.url()->scheme() == "https" ? NavigationActionPolicy::allow : NavigationActionPolicy::cancel;
    }
    std::vector<std::string> asked;
};

TEST_F(WebViewTest, ADelegateDecidesWhatLoadsAndTheAllowedPageIsShownAndRecorded) {
    auto web = std::make_shared<WebView>(Rect{0, 0, 300, 400});
    auto delegate = std::make_shared<OnlyHTTPS>();
    web->navigationDelegate = delegate;
    // A cancelled load returns false and leaves no trace: no address is set and no "webView.load"
    // effect is recorded. The check comes before the allowed load, so the single record found
    // later can only belong to that one.
    EXPECT_FALSE(web->load(platform::URLRequest(platform::URL::make("http://example.com/a"))));
    EXPECT_FALSE(web->url());
    EXPECT_TRUE(platform::ui::UIEffectLog::records("webView.load").empty());

    ASSERT_TRUE(web->load(platform::URLRequest(platform::URL::make("https://example.com/b"),
                                               platform::URLRequest::CachePolicy::useProtocolCachePolicy, 60)));
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"http://example.com/a", "https://example.com/b"}));
    EXPECT_EQ(web->url()->absoluteString(), "https://example.com/b");
    EXPECT_EQ(web->displayText(), "https://example.com/b");
    // Two loads were asked for but one was allowed, so the count is 1, in step with the single
    // effect record below.
    EXPECT_EQ(web->loadCount(), 1);
    const auto loads = platform::ui::UIEffectLog::records("webView.load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].field("url"), "https://example.com/b");
    EXPECT_EQ(loads[0].field("timeout"), "60");

    // Without a delegate everything loads; the content fills the view.
    web->navigationDelegate.reset();
    // The same plain http scheme was refused above, so this load passes only because the delegate
    // is gone.
    EXPECT_TRUE(web->load(platform::URLRequest(platform::URL::make("http://example.com/c"))));
    web->setFrame({0, 0, 320, 480});
    web->layoutIfNeeded();
    EXPECT_EQ(web->scrollView()->frame(), (Rect{0, 0, 320, 480}));
}

}  // namespace
}  // namespace uitest
