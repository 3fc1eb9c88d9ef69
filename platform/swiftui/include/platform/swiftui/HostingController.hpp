#pragma once
// A controller that shows a declarative view (UIHostingController's role).
#include <memory>

#include "platform/swiftui/AnyView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::swiftui {

class HostingController : public ui::ViewController {
public:
    explicit HostingController(AnyView rootView);

    void loadView() override;
    void viewDidLoad() override;
    /// The host that renders the view (renders again on changes).
    Host& host() const { return *host_; }

private:
    AnyView rootView_;
    std::shared_ptr<Host> host_;
};

}  // namespace platform::swiftui
