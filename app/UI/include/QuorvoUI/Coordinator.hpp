#pragma once
// The application's flow-coordinator contract: a coordinator builds the
// screens of one flow and wires them together; `start` returns the view
// controller that shows the flow (usually the coordinator's own navigation
// controller), which the caller presents or installs. The caller keeps the
// coordinator for as long as the flow runs.
//
//   auto login = std::make_shared<login::LoginCoordinator>(ppHash, tosHash);
//   login->onComplete = [] { ... };
//   presenter.present(login->start(), false);
#include <memory>

namespace platform::ui {
class ViewController;
}

namespace quorvo::ui {

class Coordinator {
public:
    virtual ~Coordinator() = default;
    virtual std::shared_ptr<platform::ui::ViewController> start() = 0;
};

}  // namespace quorvo::ui
