#pragma once
// The contract of the rating dialog that the review rules show: the
// controller the storyboard "ReviewManager" starts with, told where the
// request came from and whom to tell when its screens are to close. The
// dialog's screens derive from it.
#include <memory>
#include <string>

#include "platform/uikit/ViewController.hpp"

namespace quorvo::managers {

class ReviewManagerViewControllerDelegate {
public:
    virtual ~ReviewManagerViewControllerDelegate() = default;
    /// The rating screens are to close.
    virtual void reviewManagerViewControllerDidFinish() = 0;
};

class ReviewManagerViewController : public platform::ui::ViewController {
public:
    static constexpr const char* storyboardName = "ReviewManager";

    /// Held weakly.
    std::weak_ptr<ReviewManagerViewControllerDelegate> delegate;
    /// The place that asked for the review.
    std::string source;
};

}  // namespace quorvo::managers
