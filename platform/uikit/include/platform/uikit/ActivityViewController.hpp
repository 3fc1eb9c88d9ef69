#pragma once
// The system share sheet (UIActivityViewController) with text items and no
// application activities. Headless, it lists its items as labels
// (accessibility identifiers "activityViewController.item.<index>") under a
// "Close" button that dismisses it; `finish` plays the user's choice and
// calls the completion handler once.
//
//   auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"text"});
//   top->present(sheet, true);
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

class ActivityViewController : public ViewController {
public:
    /// Called with the chosen activity type (none when cancelled) and
    /// whether it completed.
    using Completion = std::function<void(std::optional<std::string> activityType, bool completed)>;

    explicit ActivityViewController(std::vector<std::string> activityItems);

    const std::vector<std::string>& activityItems() const { return items_; }
    Completion completionWithItemsHandler;

    /// The user picked `activityType` (or cancelled with none): the sheet
    /// dismisses itself and reports the choice.
    void finish(std::optional<std::string> activityType);

    void viewDidLoad() override;

private:
    std::vector<std::string> items_;
};

}  // namespace platform::ui
