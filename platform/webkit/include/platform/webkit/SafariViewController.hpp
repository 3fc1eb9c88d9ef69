#pragma once
// SFSafariViewController, headless: a presented browser screen for one
// address. Its bar, in the preferred bar colour under the status bar, shows
// a "Done" button (identifier "SafariDoneButton") that dismisses it, as the
// system's browser sheet does, and the address; the page itself is not
// fetched. Main thread only.
//
//   auto browser = std::make_shared<SafariViewController>(*URL::make("https://example.com"));
//   browser->preferredBarTintColor = Color::black();
//   presenter->present(browser, true);
#include <memory>
#include <optional>

#include "platform/foundation/URL.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace platform::web {

/// SFSafariViewController.Configuration: the defaults the app uses.
struct SafariConfiguration {
    bool entersReaderIfAvailable = false;
    bool barCollapsingEnabled = true;
};

class SafariViewController : public ui::ViewController {
public:
    static constexpr const char* doneButtonIdentifier = "SafariDoneButton";

    explicit SafariViewController(URL url, SafariConfiguration configuration = {});

    const URL& url() const { return url_; }
    const SafariConfiguration& configuration() const { return configuration_; }
    std::optional<ui::Color> preferredBarTintColor;
    std::optional<ui::Color> preferredControlTintColor;

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    URL url_;
    SafariConfiguration configuration_;
    std::weak_ptr<ui::View> bar_;
    std::weak_ptr<ui::Button> done_;
    std::weak_ptr<ui::Label> address_;
};

}  // namespace platform::web
