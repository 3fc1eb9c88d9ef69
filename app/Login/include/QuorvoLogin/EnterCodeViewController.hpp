#pragma once
// The code screen, pushed once a code was sent: six single-digit boxes that
// pass the focus on as digits are typed and back as they are deleted, and
// submit the code by themselves when the sixth is filled; the round continue
// button (enabled only when every box is filled; its loading state ends
// four seconds after a submission whatever the answer); "Didn't receive the
// code?" to the resend overlay. A failure shows its text, adds the red hint
// to the prompt and empties the boxes. Leaving back to the phone-number
// screen sends "enter_sms_verification_code_back". Analytics screen
// "enter_sms_verification_screen". Made from its storyboard
// (`registerLoginInterfaceFiles`); the model is set before the view loads.
//
// Identifiers: "EnterCodeCollectionView", "EnterCodeSubmitButton",
// "NoCodeButton", "EnterCodeErrorLabel", "EnterCodePromptLabel",
// "EnterCodeBackButton", every box "EnterCodeCollectionViewCellInput".
#include <memory>
#include <string>
#include <vector>

#include "QuorvoLogin/EnterCodeCell.hpp"
#include "QuorvoLogin/EnterCodeViewModel.hpp"
#include "QuorvoLogin/RoundedContinueButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ScrollView.hpp"

namespace quorvo::login {

class EnterCodeViewController : public ui::BaseViewController,
                                public platform::ui::CollectionViewDataSource,
                                public platform::ui::CollectionViewDelegate {
public:
    /// How long the continue button shows its spinner after a submission.
    static constexpr double loadingLimit = 4.0;
    static constexpr double bottomDistance = 10;

    double numberOfCells = 6;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::CollectionView> collectionView;
    std::weak_ptr<RoundedContinueButton> continueButtonView;
    std::weak_ptr<platform::ui::LayoutConstraint> continueStackViewBottomConstraint;
    std::weak_ptr<platform::ui::Label> enterDigitsLabel;
    std::weak_ptr<platform::ui::Button> notReceivedCodeButton;
    std::weak_ptr<platform::ui::Label> errorLabel;
    std::shared_ptr<EnterCodeViewModel> viewModel;

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void pressedBack();
    void editButtonPressed();
    void didNotReceivedCodeTapped();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    long numberOfItems(platform::ui::CollectionView&, long section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView&,
                                                                  platform::ui::IndexPath indexPath) override;
    std::optional<platform::ui::Size> sizeForItem(platform::ui::CollectionView&, platform::ui::IndexPath) override;
    std::optional<double> minimumInteritemSpacing(platform::ui::CollectionView&, long section) override;

    void submitCode();
    void checkCompletion();
    void focusNextCell(long index);
    void focusPreviousCell(long index);
    void showError(const std::string& message);

    /// The number as read at home: national, else international, else as held.
    static std::string nationalForm(const std::string& number);

private:
    /// The boxes on screen with their positions, first to last.
    std::vector<std::pair<long, EnterCodeCollectionViewCell*>> visibleBoxes() const;
    EnterCodeCollectionViewCell* visibleBox(long index) const;
    void placeContinueButton();
    /// The prompt, the boxes, the error line and the not-received button one
    /// under the other in the room between the bar and the continue button
    /// (less of a gap above them on a short screen); where they do not fit,
    /// the page scrolls them above the button and the keyboard.
    void layoutContent();
    std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> retained_;
};

}  // namespace quorvo::login
