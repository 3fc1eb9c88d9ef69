#pragma once
// The system share sheet (UIActivityViewController) with text items and no
// application activities. Headless, it lists its items as labels
// (accessibility identifiers "activityViewController.item.<index>") above a
// "Close" button that dismisses it, on a sheet at the bottom of the dimmed
// screen; `finish` plays the user's choice and calls the completion handler
// once.
//
//   auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"text"});
//   top->present(sheet, true);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

class Button;
class Label;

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
    void viewDidLayoutSubviews() override;

private:
    std::vector<std::string> items_;
    std::shared_ptr<View> sheet_;
    std::vector<std::shared_ptr<Label>> labels_;
    std::shared_ptr<Button> close_;
};

}  // namespace platform::ui
