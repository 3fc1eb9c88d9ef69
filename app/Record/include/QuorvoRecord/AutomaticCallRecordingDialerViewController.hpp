#pragma once
// The automatic-recording dialer: the destination typed on a dial pad (at
// most 11 characters, shown through the mask "(###) ### - #####" for the
// dialling code 1, else "### ### #####") or picked from the address book,
// behind the flag and "+code" of the user's country. The call button has
// the model check for premium rate and request a dial-in number (DID);
// with the DID a black overlay shows the destination and the recording
// line's number while the record coordinator dials it, and the next time
// the application becomes active the dialer's navigation controller closes.
// A premium-rate destination (or the service's 406) brings an alert that
// offers an ordinary call through the access number.
//
//   auto dialer = std::make_shared<AutomaticCallRecordingDialerViewController>();
//   dialer->viewModel = std::make_shared<AutomaticCallRecordingDialerViewModel>();
//   navigation->pushViewController(dialer, true);
//
// Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "QuorvoRecord/AutomaticCallRecordingDialerViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/contactsui/ContactPickerViewController.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/CollectionViewCell.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"

namespace quorvo::record {

/// One key of the dial pad: the character above its letters, on a round key.
class DialNumberCollectionViewCell : public platform::ui::CollectionViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "DialNumberCollectionViewCell";

    std::shared_ptr<platform::ui::Label> numberLabel();
    std::shared_ptr<platform::ui::Label> subtitleLabel();
    std::shared_ptr<platform::ui::StackView> titleStackView();

    const std::string& character() const { return character_; }
    void setCharacter(std::string character);
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle);

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::Label> numberLabel_, subtitleLabel_;
    std::shared_ptr<platform::ui::StackView> titleStackView_;
    std::string character_, subtitle_;
};

class AutomaticCallRecordingDialerViewController : public ui::BaseViewController,
                                                   public platform::ui::CollectionViewDataSource,
                                                   public platform::ui::CollectionViewDelegate,
                                                   public platform::contactsui::ContactPickerDelegate {
public:
    static constexpr std::string_view usFormat = "(###) ### - #####";
    static constexpr std::string_view otherFormat = "### ### #####";
    static constexpr std::string_view selectedTint = "2BDD55";
    static constexpr long keyCount = 11;
    static constexpr std::size_t maxTypedCharacters = 11;

    // Accessibility identifiers (the host and the tests reach the views by them).
    static constexpr std::string_view padIdentifier = "DialerPad";
    static constexpr std::string_view numberIdentifier = "DialerNumberLabel";
    static constexpr std::string_view countryCodeIdentifier = "DialerCountryCode";
    static constexpr std::string_view callIdentifier = "DialerCallButton";
    static constexpr std::string_view contactsIdentifier = "DialerContactsButton";
    static constexpr std::string_view clearIdentifier = "DialerClearButton";
    static constexpr std::string_view deleteIdentifier = "DialerDeleteButton";
    static constexpr std::string_view contactNameIdentifier = "DialerContactName";
    static constexpr std::string_view clarificationIdentifier = "DialerClarification";
    static constexpr std::string_view clarificationDestinationIdentifier = "DialerClarificationDestination";
    static constexpr std::string_view clarificationDIDIdentifier = "DialerClarificationDID";
    /// Key i of the pad: "DialerKey" followed by its character ("DialerKeyBlank" for the blank key).
    static std::string keyIdentifier(std::string_view character);

    std::shared_ptr<AutomaticCallRecordingDialerViewModel> viewModel;
    /// The national part of the destination as entered.
    std::string phoneNumber;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void bindViewModel();
    void keyTapped(long index);
    void contactsTapped();
    void callTapped();
    void clearTapped();
    void deleteTapped();
    void setupLayout();
    /// The number as shown: `phoneNumber` through the user's mask.
    std::string maskedNumber() const;

    // Dial pad.
    long numberOfItems(platform::ui::CollectionView&, long section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView&,
                                                                  platform::ui::IndexPath indexPath) override;
    void didSelectItem(platform::ui::CollectionView&, platform::ui::IndexPath indexPath) override;
    std::optional<platform::ui::Size> sizeForItem(platform::ui::CollectionView&, platform::ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(platform::ui::CollectionView&, long) override;
    std::optional<double> minimumInteritemSpacing(platform::ui::CollectionView&, long) override;

    // Contact picker.
    void contactPickerDidCancel(platform::contactsui::ContactPickerViewController& picker) override;
    void contactPickerDidSelectContact(platform::contactsui::ContactPickerViewController& picker,
                                       const platform::system::Contact& contact) override;

    // Made on first use and added to their parent then.
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator();
    std::shared_ptr<platform::ui::CollectionView> collectionView();
    std::shared_ptr<platform::ui::View> numberView();
    std::shared_ptr<platform::ui::ImageView> flagImageView();
    std::shared_ptr<platform::ui::Label> countryCodeLabel();
    std::shared_ptr<platform::ui::View> numberSeparator();
    std::shared_ptr<platform::ui::Button> clearButton();
    std::shared_ptr<platform::ui::Label> numberLabel();
    std::shared_ptr<platform::ui::Label> contactsLabel();
    std::shared_ptr<platform::ui::Label> keypadLabel();
    std::shared_ptr<platform::ui::ImageView> contactsImageView();
    std::shared_ptr<platform::ui::ImageView> keypadImageView();
    std::shared_ptr<platform::ui::StackView> contactsStackView();
    std::shared_ptr<platform::ui::StackView> keypadStackView();
    std::shared_ptr<platform::ui::Button> contactsButton();
    std::shared_ptr<platform::ui::Button> callButton();
    std::shared_ptr<platform::ui::Label> callLabel();
    std::shared_ptr<platform::ui::StackView> bottomStackView();
    std::shared_ptr<platform::ui::Button> deleteButton();
    std::shared_ptr<platform::ui::Label> contactNameLabel();
    std::shared_ptr<platform::ui::View> clarificationView();
    std::shared_ptr<platform::ui::Label> clarificationDestinationTitleLabel();
    std::shared_ptr<platform::ui::Label> clarificationDIDTitleLabel();
    std::shared_ptr<platform::ui::Label> clarificationDestinationLabel();
    std::shared_ptr<platform::ui::Label> clarificationDIDLabel();

private:
    void refreshEntry();
    void showHighRateAlert();
    void showClarification(const std::string& did);
    void restoreTabTints();
    std::shared_ptr<platform::ui::Button> plainButton(std::string_view image, void (AutomaticCallRecordingDialerViewController::*action)(),
                                                      std::string_view identifier);

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::ui::CollectionView> collectionView_;
    std::shared_ptr<platform::ui::View> numberView_, numberSeparator_, clarificationView_, barDivider_;
    std::shared_ptr<platform::ui::ImageView> flagImageView_, contactsImageView_, keypadImageView_;
    std::shared_ptr<platform::ui::Label> countryCodeLabel_, numberLabel_, contactsLabel_, keypadLabel_, callLabel_,
        contactNameLabel_, clarificationDestinationTitleLabel_, clarificationDIDTitleLabel_,
        clarificationDestinationLabel_, clarificationDIDLabel_;
    std::shared_ptr<platform::ui::StackView> contactsStackView_, keypadStackView_, bottomStackView_;
    std::shared_ptr<platform::ui::Button> clearButton_, contactsButton_, callButton_, deleteButton_;
    std::shared_ptr<void> activeObserver_;
};

}  // namespace quorvo::record
