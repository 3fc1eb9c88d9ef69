/*
 * Models a web view by its navigation state, with no page fetched or drawn here. A load the
 * delegate allows becomes the current request, is counted and goes to the effect log; the address
 * and display text are both read from that request.
 */
#include "platform/uikit/WebView.hpp"

#include <fmt/core.h>

#include "platform/uikit/UIEffectLog.hpp"

namespace platform::ui {

WebView::WebView() { setup(); }

WebView::WebView(Rect frame) : View(frame) { setup(); }

void WebView::setup() {
    scrollView_ = std::make_shared<ScrollView>(Rect{0, 0, bounds().size.width, bounds().size.height});
    addSubview(scrollView_);
}

bool WebView::load(const URLRequest& request) {
    // Without a live delegate the load goes ahead. A cancel returns before anything changes, so
    // the previous request, the count and the log stay as they were.
    if (auto delegate = navigationDelegate.lock();
        delegate && delegate->decidePolicyFor(*this, request) == NavigationActionPolicy::cancel) {
        return false;
    }
    current_ = request;
    ++loads_;
    UIEffectLog::record({"webView.load",
                         {{"url", request.url() ? request.url()->absoluteString() : std::string()},
                          {"timeout", fmt::format("{:g}", request.timeoutInterval())}}});
    return true;
}

std::optional<URL> WebView::url() const {
    if (!current_) return std::nullopt;
    return current_->url();
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    const auto size = bounds().size;
    scrollView_->setFrame({0, 0, size.width, size.height});
}

std::string WebView::displayText() const {
    const auto shown = url();
    return shown ? shown->absoluteString() : std::string();
}

}  // namespace platform::ui
