#pragma once
// The application's own rating screens, the storyboard "ReviewManager":
//
//  - the rating dialog (initial controller): five stars, Not Now, then
//    Cancel and Submit once a star is chosen. Submit sends the rating as
//    feedback {rating, source} and covers the dialog with the thanks popup
//    one second later, unless the dialog is closing by then;
//  - the thanks popup (scene "thanks"): the rating in the alternate stars,
//    Write a review or OK;
//  - the written-review screen (scene "review"): stars, a title and a text,
//    Cancel or Send (enabled while title and text are both empty or both
//    filled); Send sends feedback {rating, title, body, source};
//  - the sent popup (scene "sent"): shown for 1.2 s, then fades and closes.
//
// Each screen is presented by the one below it and holds that one as its
// weak delegate; every way out closes the stack from the top down and ends
// in the store-review manager dismissing the dialog. A failed feedback
// request only prints "Failed to submit feedback: " and its description.
//
// Identifiers: "ReviewManagerViewController", "ReviewStars", "ReviewNotNowButton",
// "ReviewCancelButton", "ReviewSubmitButton"; "ReviewManagerThanksViewController",
// "ReviewThanksWriteButton", "ReviewThanksOKButton";
// "ReviewManagerReviewViewController", "ReviewScreenStars", "ReviewTitleField", "ReviewTextView",
// "ReviewPlaceholderLabel",
// "ReviewCancelBarButton", "ReviewSendBarButton";
// "ReviewManagerSentViewController". Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "QuorvoManagers/ReviewManagerViewController.hpp"
#include "QuorvoSettings/ReviewManagerStars.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class ReviewManagerThanksViewControllerDelegate {
public:
    virtual ~ReviewManagerThanksViewControllerDelegate() = default;
    virtual void reviewManagerThanksViewControllerDidFinish() = 0;
};

class ReviewManagerReviewViewControllerDelegate {
public:
    virtual ~ReviewManagerReviewViewControllerDelegate() = default;
    virtual void reviewManagerReviewViewControllerDidCancel() = 0;
    virtual void reviewManagerReviewViewControllerDidSend() = 0;
};

class ReviewManagerSentViewControllerDelegate {
public:
    virtual ~ReviewManagerSentViewControllerDelegate() = default;
    virtual void reviewManagerSentViewControllerDidFinish() = 0;
};

/// Registers the storyboard "ReviewManager" and installs the feedback
/// chain's presenter (FeedbackPrompt.hpp) on the prompt manager.
void registerReviewInterfaceFiles();

/// Sends feedback through the app API client; a failure only prints.
void sendFeedback(int rating, std::optional<std::string> title, std::optional<std::string> body,
                  const std::string& source);

/// The rating dialog.
class ReviewManagerViewController : public managers::ReviewManagerViewController,
                                    public ReviewManagerThanksViewControllerDelegate {
public:
    static constexpr double thanksDelay = 1.0;

    std::shared_ptr<platform::ui::ImageView> applicationIcon;
    std::shared_ptr<platform::ui::View> background;
    std::shared_ptr<platform::ui::Button> cancelButton;
    std::shared_ptr<platform::ui::View> divider;
    std::shared_ptr<platform::ui::Label> instructionsLabel;
    std::shared_ptr<platform::ui::Button> notNowButton;
    std::shared_ptr<platform::ui::View> ratingPopup;
    std::shared_ptr<ReviewManagerStars> stars;
    std::shared_ptr<platform::ui::Button> submitButton;
    std::shared_ptr<platform::ui::Label> titleLabel;

    bool didCancel = false;
    bool hasSelectedStars = false;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void pressedCancelButton();
    void pressedNotNowButton();
    void pressedSubmitButton();
    void showThanks();

    void reviewManagerThanksViewControllerDidFinish() override;

private:
    void firstSelection();
    void close();
};

class ReviewManagerThanksViewController : public platform::ui::ViewController,
                                          public ReviewManagerReviewViewControllerDelegate {
public:
    std::shared_ptr<platform::ui::ImageView> applicationIcon;
    std::shared_ptr<platform::ui::Label> instructionsLabel;
    std::shared_ptr<platform::ui::Button> okButton;
    std::shared_ptr<platform::ui::View> popup;
    std::shared_ptr<platform::ui::Button> reviewButton;
    std::shared_ptr<ReviewManagerStars> stars;
    std::shared_ptr<platform::ui::Label> titleLabel;

    std::weak_ptr<ReviewManagerThanksViewControllerDelegate> delegate;
    int totalStars = 0;
    std::string source;

    void loadView() override;
    void viewDidLoad() override;
    void pressedReview();
    void pressedOK();

    void reviewManagerReviewViewControllerDidCancel() override;
    void reviewManagerReviewViewControllerDidSend() override;

private:
    void closeStack();
};

class ReviewManagerReviewViewController : public platform::ui::ViewController,
                                          public platform::ui::TextViewDelegate,
                                          public ReviewManagerSentViewControllerDelegate {
public:
    static constexpr double slideDuration = 0.3;
    static constexpr double sentDelay = 0.2;

    std::shared_ptr<platform::ui::LayoutConstraint> constraintReviewTextBottom;
    std::shared_ptr<platform::ui::NavigationBar> navigationBar;
    std::shared_ptr<platform::ui::Label> reviewLabel;
    std::shared_ptr<platform::ui::TextView> reviewText;
    std::shared_ptr<ReviewManagerStars> stars;
    std::shared_ptr<platform::ui::Label> starsLabel;
    std::shared_ptr<platform::ui::TextField> titleText;

    std::weak_ptr<ReviewManagerReviewViewControllerDelegate> delegate;
    int totalStars = 0;
    std::string source;
    std::optional<int> initialStatusBarStyle;

    ~ReviewManagerReviewViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    void pressedCancel();
    void pressedSend();
    void editingChangedTitle();
    void setSendEnabled(bool enabled);
    void updateSendEnabled();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    void textViewDidBeginEditing(platform::ui::TextView& textView) override;
    void textViewDidEndEditing(platform::ui::TextView& textView) override;
    void textViewDidChange(platform::ui::TextView& textView) override;

    void reviewManagerSentViewControllerDidFinish() override;

private:
    void restoreStatusBarStyle();
    void showSent();
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

class ReviewManagerSentViewController : public platform::ui::ViewController {
public:
    static constexpr double showTime = 1.2;
    static constexpr double fadeDuration = 0.3;

    std::shared_ptr<platform::ui::View> popup;
    std::shared_ptr<platform::ui::Label> sentLabel;
    std::shared_ptr<platform::ui::Label> thanksLabel;

    std::weak_ptr<ReviewManagerSentViewControllerDelegate> delegate;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
};

}  // namespace quorvo::settings
