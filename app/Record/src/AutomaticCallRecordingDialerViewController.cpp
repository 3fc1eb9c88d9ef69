/*
 * Runs a phone dial pad: it builds up a number, asks the view model for a line to call through and
 * shows the result. Getters create each view on first use and cache it; setupLayout calls them and
 * adds the constraints. Keys, deletion and a picked contact change phoneNumber, which is kept
 * unmasked and without the country code, and refreshEntry redraws it. A call joins country code
 * and phoneNumber, and the replies arrive through the subscriptions made in bindViewModel. The
 * view model must be set before viewDidLoad, where the flag, the code and the subscriptions are
 * taken from it.
 */
#include "QuorvoRecord/AutomaticCallRecordingDialerViewController.hpp"

#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/TextHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "RecordPalette.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/foundation/Concatenated.hpp"

namespace quorvo::record {

using namespace platform::ui;
using managers::AnalyticsEvent;

namespace {

// An empty string counts as blank, because the loop then finds nothing to reject. Callers use this
// one test for both a missing country code and an empty entry.
bool blank(std::string_view text) {
    // std::isspace is undefined for negative values, which a plain char can hold for bytes above
    // 127, so the bytes are read as unsigned.
    for (unsigned char c : text) {
        if (!std::isspace(c)) return false;
    }
    return true;
}

// With centred set to false the label keeps its default alignment, which the number field uses so
// that its text starts at the left of its slot. The label is not added to a parent here; that is
// left to the caller.
std::shared_ptr<Label> makeLabel(double size, bool centred = true) {
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(size));
    if (centred) label->textAlignment = TextAlignment::center;
    return label;
}

// Zero lines means no limit, so long text wraps instead of being cut off. If the named font is not
// available, the system font of the same size stands in, and the label still gets a usable font.
std::shared_ptr<Label> overlayLabel(const char* font, double size) {
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setFont(Font::named(font, size).value_or(Font::systemFont(size)));
    label->textAlignment = TextAlignment::center;
    return label;
}

// Template rendering drops the image's own colours and paints its shape in the tint. The tab
// highlight depends on this: contactsTapped and restoreTabTints change nothing but tintColor. If
// the image is not found, the view stays without one.
std::shared_ptr<ImageView> tabIcon(const char* image, const Color& tint) {
    auto view = std::make_shared<ImageView>();
    if (auto named = Image::named(image)) view->setImage(named->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    view->setTintColor(tint);
    view->contentMode = ContentMode::scaleAspectFit;
    return view;
}

// The icon goes in first and so sits above the label. The spacing of 3 is repeated as tabSpacing
// in setupLayout, which lines up the call label with the tab labels, so the two values must change
// together.
std::shared_ptr<StackView> tabStack(const std::shared_ptr<View>& icon, const std::shared_ptr<View>& label) {
    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutAxis::vertical);
    stack->setDistribution(StackViewDistribution::fillProportionally);
    stack->setAlignment(StackViewAlignment::fill);
    stack->setSpacing(3);
    stack->addArrangedSubview(icon);
    stack->addArrangedSubview(label);
    return stack;
}

// Picks the compact metrics for a root view exactly 320 points wide; other widths get the larger
// keys and gaps. The answer depends on the current bounds, so it is asked for again at each use
// and not stored.
bool narrow(const View& root) { return root.bounds().size.width == 320; }

}  // namespace

// --- The key ---------------------------------------------------------------

std::shared_ptr<Label> DialNumberCollectionViewCell::numberLabel() {
    // The label is created here but gets its place in the cell from titleStackView, so setting the
    // text does not need the stack to exist yet.
    if (!numberLabel_) numberLabel_ = makeLabel(28);
    return numberLabel_;
}

std::shared_ptr<Label> DialNumberCollectionViewCell::subtitleLabel() {
    if (!subtitleLabel_) subtitleLabel_ = makeLabel(10);
    return subtitleLabel_;
}

// Created on the first layout pass, when layoutSubviews asks for it. This is where both labels
// enter the cell's content view, the character above the subtitle, with equal heights.
std::shared_ptr<StackView> DialNumberCollectionViewCell::titleStackView() {
    if (titleStackView_) return titleStackView_;
    titleStackView_ = std::make_shared<StackView>();
    titleStackView_->setAxis(LayoutAxis::vertical);
    titleStackView_->setDistribution(StackViewDistribution::fillEqually);
    titleStackView_->setAlignment(StackViewAlignment::fill);
    titleStackView_->setSpacing(0);
    titleStackView_->addArrangedSubview(numberLabel());
    titleStackView_->addArrangedSubview(subtitleLabel());
    contentView().addSubview(titleStackView_);
    return titleStackView_;
}

void DialNumberCollectionViewCell::setCharacter(std::string character) {
    // The argument is moved into the member, so the label has to read character_ and not the
    // parameter, which no longer holds a reliable value.
    character_ = std::move(character);
    numberLabel()->setText(character_);
}

void DialNumberCollectionViewCell::setSubtitle(std::string subtitle) {
    subtitle_ = std::move(subtitle);
    subtitleLabel()->setText(subtitle_);
}

// The base class runs first so that the content view has its final bounds before they are read.
// Half the height as corner radius turns a square key into a circle: a 70-point key gets a radius
// of 35.
void DialNumberCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    auto& content = contentView();
    content.layer().setCornerRadius(content.bounds().size.height / 2);
    // Without clipping, content reaching past the rounded corners would still be drawn.
    content.setClipsToBounds(true);
    auto stack = titleStackView();
    // The stack is placed by frame, not by constraints: it takes its fitting size and half of what
    // is left over goes on each side. A 30 by 46 stack in a 70 by 70 key lands at (20, 12).
    const auto size = stack->systemLayoutSizeFitting(content.bounds().size);
    stack->setFrame({(content.bounds().size.width - size.width) / 2, (content.bounds().size.height - size.height) / 2,
                     size.width, size.height});
}

// --- Views -------------------------------------------------------------------

std::string AutomaticCallRecordingDialerViewController::keyIdentifier(std::string_view character) {
    // Gives each key an accessibility identifier that follows its character: "5" becomes
    // "DialerKey5", and an empty character becomes "DialerKeyBlank", so that the identifier
    // doesn't end in nothing.
    return "DialerKey" + (character.empty() ? std::string("Blank") : std::string(character));
}

std::shared_ptr<ActivityIndicatorView> AutomaticCallRecordingDialerViewController::activityIndicator() {
    if (activityIndicator_) return activityIndicator_;
    activityIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::whiteLarge);
    // Stopping the spinner also hides it, so the handlers that end an activity need only call
    // stopAnimating.
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->color = Color::white();
    view()->addSubview(activityIndicator_);
    return activityIndicator_;
}

// The controller is its own data source and delegate, and sharedAs needs it to be owned by a
// shared_ptr already. This getter therefore can't be called from the constructor.
std::shared_ptr<CollectionView> AutomaticCallRecordingDialerViewController::collectionView() {
    if (collectionView_) return collectionView_;
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->scrollDirection = CollectionViewScrollDirection::vertical;
    // The empty frame is temporary; the constraints in setupLayout give the pad its size.
    collectionView_ = std::make_shared<CollectionView>(Rect{}, layout);
    collectionView_->setBackgroundColor(Color::clear());
    collectionView_->setScrollEnabled(false);
    collectionView_->showsVerticalScrollIndicator = false;
    // The cell class has to be registered under this identifier before cellForItem dequeues with
    // it, so it happens before the data source is attached.
    collectionView_->registerCell<DialNumberCollectionViewCell>(std::string(DialNumberCollectionViewCell::reuseIdentifier));
    collectionView_->setAccessibilityIdentifier(std::string(padIdentifier));
    auto self = sharedAs<AutomaticCallRecordingDialerViewController>();
    collectionView_->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
    view()->addSubview(collectionView_);
    return collectionView_;
}

// Container for the flag, country code, separator, typed number and clear button. Their getters
// call this one, so the container exists whichever of them is asked for first.
std::shared_ptr<View> AutomaticCallRecordingDialerViewController::numberView() {
    if (numberView_) return numberView_;
    numberView_ = std::make_shared<View>();
    numberView_->setBackgroundColor(Color::clear());
    numberView_->layer().setCornerRadius(8);
    numberView_->layer().borderWidth = 1;
    numberView_->layer().borderColor = ui::colorFromHex("2D2D2D");
    view()->addSubview(numberView_);
    return numberView_;
}

std::shared_ptr<ImageView> AutomaticCallRecordingDialerViewController::flagImageView() {
    if (flagImageView_) return flagImageView_;
    flagImageView_ = std::make_shared<ImageView>();
    // The flag is read once, when the view is created. A view model set later, or a country
    // changed later, would not alter the picture.
    if (viewModel) {
        if (auto flag = viewModel->userCountryFlag()) {
            // Original rendering keeps the flag's own colours, where a template image would be
            // filled with the tint.
            flagImageView_->setImage(flag->withRenderingMode(ImageRenderingMode::alwaysOriginal));
        }
    }
    flagImageView_->contentMode = ContentMode::scaleAspectFit;
    numberView()->addSubview(flagImageView_);
    return flagImageView_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::countryCodeLabel() {
    if (countryCodeLabel_) return countryCodeLabel_;
    countryCodeLabel_ = makeLabel(22, false);
    // Code "1" is shown as "+1"; without a view model the label holds just the plus sign. Like the
    // flag, the text is set once, at creation.
    countryCodeLabel_->setText(platform::concatenated("+", viewModel ? viewModel->userCountryCode() : std::string()));
    // The label has 35 points between flag and separator (45 less a margin of 5 on each side), so
    // a long code shrinks to fit, down to half of 22, which is 11 points.
    countryCodeLabel_->adjustsFontSizeToFitWidth = true;
    countryCodeLabel_->minimumScaleFactor = 0.5;
    countryCodeLabel_->setAccessibilityIdentifier(std::string(countryCodeIdentifier));
    numberView()->addSubview(countryCodeLabel_);
    return countryCodeLabel_;
}

std::shared_ptr<View> AutomaticCallRecordingDialerViewController::numberSeparator() {
    if (numberSeparator_) return numberSeparator_;
    numberSeparator_ = std::make_shared<View>();
    numberSeparator_->setBackgroundColor(ui::colorFromHex("636366"));
    numberView()->addSubview(numberSeparator_);
    return numberSeparator_;
}

// Shared setup for the image buttons. The action is a pointer to a member function, so a handler
// must be a method of this class that takes no arguments and returns nothing.
std::shared_ptr<Button> AutomaticCallRecordingDialerViewController::plainButton(
    std::string_view image, void (AutomaticCallRecordingDialerViewController::*action)(), std::string_view identifier) {
    auto button = std::make_shared<Button>(ButtonType::custom);
    button->setBackgroundColor(Color::clear());
    // An empty name leaves the button without an image. The contacts button relies on this to be a
    // clear touch area.
    if (!image.empty()) button->setImage(Image::named(image));
    button->setAccessibilityIdentifier(std::string(identifier));
    // The controller holds the button and the button holds this closure. A strong pointer here
    // would close the circle and keep the controller alive, so the closure locks a weak one when
    // tapped and does nothing if the controller is gone.
    std::weak_ptr<AutomaticCallRecordingDialerViewController> weak = weakAs<AutomaticCallRecordingDialerViewController>();
    button->addTarget(
        [weak, action](Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        ControlEvent::touchUpInside);
    return button;
}

std::shared_ptr<Button> AutomaticCallRecordingDialerViewController::clearButton() {
    if (clearButton_) return clearButton_;
    clearButton_ = plainButton("button.Clear", &AutomaticCallRecordingDialerViewController::clearTapped, clearIdentifier);
    // Nine points on each side of the 40-point button leave 22 by 22 for the image, while the
    // whole button still takes touches.
    clearButton_->setImageEdgeInsets({9, 9, 9, 9});
    numberView()->addSubview(clearButton_);
    return clearButton_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::numberLabel() {
    if (numberLabel_) return numberLabel_;
    numberLabel_ = makeLabel(22, false);
    // A long number shrinks to as little as 11 points, half of 22, before it is cut off.
    numberLabel_->adjustsFontSizeToFitWidth = true;
    numberLabel_->minimumScaleFactor = 0.5;
    numberLabel_->setText(std::string());
    numberLabel_->setAccessibilityIdentifier(std::string(numberIdentifier));
    numberView()->addSubview(numberLabel_);
    return numberLabel_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::contactsLabel() {
    if (contactsLabel_) return contactsLabel_;
    contactsLabel_ = makeLabel(12);
    contactsLabel_->setText(ui::localized("label.contacts"));
    return contactsLabel_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::keypadLabel() {
    if (keypadLabel_) return keypadLabel_;
    keypadLabel_ = makeLabel(12);
    keypadLabel_->setText(ui::localized("label.keypad"));
    return keypadLabel_;
}

std::shared_ptr<ImageView> AutomaticCallRecordingDialerViewController::contactsImageView() {
    // The starting tints match what restoreTabTints sets: contacts white, and the keypad in the
    // selected colour because this screen is the keypad.
    if (!contactsImageView_) contactsImageView_ = tabIcon("contactsIcon", Color::white());
    return contactsImageView_;
}

std::shared_ptr<ImageView> AutomaticCallRecordingDialerViewController::keypadImageView() {
    if (!keypadImageView_) keypadImageView_ = tabIcon("keypadIcon", ui::colorFromHex(selectedTint));
    return keypadImageView_;
}

std::shared_ptr<StackView> AutomaticCallRecordingDialerViewController::contactsStackView() {
    if (!contactsStackView_) contactsStackView_ = tabStack(contactsImageView(), contactsLabel());
    return contactsStackView_;
}

std::shared_ptr<StackView> AutomaticCallRecordingDialerViewController::keypadStackView() {
    if (!keypadStackView_) keypadStackView_ = tabStack(keypadImageView(), keypadLabel());
    return keypadStackView_;
}

// Added straight to the root view, over the bottom stack, so that it receives the taps meant for
// the contacts tab. setupLayout makes it 60 by 60 around the 35-point icon.
std::shared_ptr<Button> AutomaticCallRecordingDialerViewController::contactsButton() {
    if (contactsButton_) return contactsButton_;
    contactsButton_ = plainButton({}, &AutomaticCallRecordingDialerViewController::contactsTapped, contactsIdentifier);
    // A clear area over the contacts icon: it says what the icon under it shows.
    contactsButton_->setAccessibilityLabel(ui::localized("label.contacts"));
    view()->addSubview(contactsButton_);
    return contactsButton_;
}

std::shared_ptr<Button> AutomaticCallRecordingDialerViewController::callButton() {
    if (callButton_) return callButton_;
    callButton_ = plainButton("button.Call", &AutomaticCallRecordingDialerViewController::callTapped, callIdentifier);
    view()->addSubview(callButton_);
    return callButton_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::callLabel() {
    if (callLabel_) return callLabel_;
    callLabel_ = makeLabel(12);
    callLabel_->setNumberOfLines(0);
    callLabel_->setText(ui::localized("button.call_and_record"));
    view()->addSubview(callLabel_);
    return callLabel_;
}

// The gap of 120 is repeated as tabGap in setupLayout, which works out the contacts button's
// centre and the call label's width from it. Change both together.
std::shared_ptr<StackView> AutomaticCallRecordingDialerViewController::bottomStackView() {
    if (bottomStackView_) return bottomStackView_;
    bottomStackView_ = std::make_shared<StackView>();
    bottomStackView_->setAxis(LayoutAxis::horizontal);
    bottomStackView_->setDistribution(StackViewDistribution::fillEqually);
    bottomStackView_->setAlignment(StackViewAlignment::fill);
    bottomStackView_->setSpacing(120);
    bottomStackView_->addArrangedSubview(contactsStackView());
    bottomStackView_->addArrangedSubview(keypadStackView());
    view()->addSubview(bottomStackView_);
    return bottomStackView_;
}

std::shared_ptr<Button> AutomaticCallRecordingDialerViewController::deleteButton() {
    if (deleteButton_) return deleteButton_;
    deleteButton_ = plainButton("button.DeleteText", &AutomaticCallRecordingDialerViewController::deleteTapped,
                                deleteIdentifier);
    // The insets leave an area 24 points wide and 18 high inside the 50 by 50 button.
    deleteButton_->setImageEdgeInsets({16, 13, 16, 13});
    // There is nothing to delete at the start; refreshEntry shows the button once phoneNumber has
    // content.
    deleteButton_->setHidden(true);
    view()->addSubview(deleteButton_);
    return deleteButton_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::contactNameLabel() {
    if (contactNameLabel_) return contactNameLabel_;
    contactNameLabel_ = makeLabel(15);
    contactNameLabel_->setText(std::string());
    contactNameLabel_->setAccessibilityIdentifier(std::string(contactNameIdentifier));
    view()->addSubview(contactNameLabel_);
    return contactNameLabel_;
}

// An opaque sheet over the whole screen that starts hidden. Its visibility is also state: the
// observer in bindViewModel takes a visible sheet to mean that a line was given for the call, so
// it must not be unhidden for another purpose.
std::shared_ptr<View> AutomaticCallRecordingDialerViewController::clarificationView() {
    if (clarificationView_) return clarificationView_;
    clarificationView_ = std::make_shared<View>();
    clarificationView_->setBackgroundColor(Color::black());
    clarificationView_->setHidden(true);
    clarificationView_->setAccessibilityIdentifier(std::string(clarificationIdentifier));
    view()->addSubview(clarificationView_);
    return clarificationView_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::clarificationDestinationTitleLabel() {
    if (clarificationDestinationTitleLabel_) return clarificationDestinationTitleLabel_;
    clarificationDestinationTitleLabel_ = overlayLabel("SFProDisplay-Medium", 20);
    clarificationDestinationTitleLabel_->setText(ui::localized("label.tap_below_to_call"));
    clarificationView()->addSubview(clarificationDestinationTitleLabel_);
    return clarificationDestinationTitleLabel_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::clarificationDIDTitleLabel() {
    if (clarificationDIDTitleLabel_) return clarificationDIDTitleLabel_;
    clarificationDIDTitleLabel_ = overlayLabel("SFProDisplay-Medium", 20);
    clarificationDIDTitleLabel_->setText(ui::localized("label.via_qvo_recording_line"));
    clarificationView()->addSubview(clarificationDIDTitleLabel_);
    return clarificationDIDTitleLabel_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::clarificationDestinationLabel() {
    if (clarificationDestinationLabel_) return clarificationDestinationLabel_;
    clarificationDestinationLabel_ = overlayLabel("SFProDisplay-Bold", 23);
    // Empty until showClarification fills in the destination, just before the sheet appears.
    clarificationDestinationLabel_->setText(std::string());
    clarificationDestinationLabel_->setAccessibilityIdentifier(std::string(clarificationDestinationIdentifier));
    clarificationView()->addSubview(clarificationDestinationLabel_);
    return clarificationDestinationLabel_;
}

std::shared_ptr<Label> AutomaticCallRecordingDialerViewController::clarificationDIDLabel() {
    if (clarificationDIDLabel_) return clarificationDIDLabel_;
    clarificationDIDLabel_ = overlayLabel("SFProDisplay-Bold", 23);
    clarificationDIDLabel_->setText(std::string());
    clarificationDIDLabel_->setAccessibilityIdentifier(std::string(clarificationDIDIdentifier));
    clarificationView()->addSubview(clarificationDIDLabel_);
    return clarificationDIDLabel_;
}

// --- Life cycle ----------------------------------------------------------------

void AutomaticCallRecordingDialerViewController::viewDidLoad() {
    ui::BaseViewController::viewDidLoad();
    managers::AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::acrDialpadScreen);
    view()->setBackgroundColor(Color::black());
    // Runs ahead of setupLayout, which creates the flag and country code views; those read the
    // view model once, at creation.
    if (viewModel) viewModel->loadCountries();
    bindViewModel();
    setupLayout();
}

// Runs at each appearance, so the navigation bar comes back even after showClarification has
// hidden it. Without a navigation controller there is no bar to style and the method stops after
// the base class call.
void AutomaticCallRecordingDialerViewController::viewWillAppear(bool animated) {
    ui::BaseViewController::viewWillAppear(animated);
    auto* navigation = navigationController();
    if (!navigation) return;
    navigation->setNavigationBarHidden(false, false);
    setTitle(ui::localized("label.outgoing_call"));
    // An empty image takes the place of the bar's standard shadow line.
    navigation->navigationBar().shadowImage = Image();
    styleRecordNavigationBar(navigation->navigationBar(), barDivider_);
}

// Centres the keys on wider screens through content insets. The 320-point screen needs none: its
// pad is 240 wide after the 40-point margins, exactly three 60-point keys and two gaps of 30.
void AutomaticCallRecordingDialerViewController::viewDidLayoutSubviews() {
    ui::BaseViewController::viewDidLayoutSubviews();
    if (narrow(*view())) return;
    auto pad = collectionView();
    // The pad's content size is known once the pad itself is laid out.
    pad->layoutIfNeeded();
    // Width beyond 375 is split between the two sides, so rows stay three keys wide. At 414 the
    // pad is 334 and each side gets 19.5, leaving 295; three 70-point keys with gaps of 41 need
    // 292, and a fourth would not fit.
    const double side = (view()->bounds().size.width - 375) / 2;
    // Half the spare height goes on top. With a pad 400 high and content 355 high, the top inset
    // is 22.5.
    pad->setContentInset({(pad->bounds().size.height - pad->contentSize().height) / 2, side, 0, side});
}

// Connects the view model's signals to the screen. The closures hold the controller weakly, so a
// subscription doesn't keep it alive, and disposeBag ends the subscriptions along with it. Without
// a view model nothing is connected, the notification observer included.
void AutomaticCallRecordingDialerViewController::bindViewModel() {
    if (!viewModel) return;
    std::weak_ptr<AutomaticCallRecordingDialerViewController> weak = weakAs<AutomaticCallRecordingDialerViewController>();
    viewModel->onShowError
        .subscribe([weak](const std::string& message) {
            auto self = weak.lock();
            if (!self) return;
            // The spinner started by callTapped must also end on failure, or it would keep turning
            // behind the banner.
            self->activityIndicator()->stopAnimating();
            ui::AlertManager::shared().showBanner(message);
        })
        .disposed(disposeBag);
    viewModel->onEndedActivity
        .subscribe([weak](platform::rx::Unit) {
            if (auto self = weak.lock()) self->activityIndicator()->stopAnimating();
        })
        .disposed(disposeBag);
    viewModel->onHighRateError
        .subscribe([weak](platform::rx::Unit) {
            if (auto self = weak.lock()) self->showHighRateAlert();
        })
        .disposed(disposeBag);
    viewModel->onGotDID
        .subscribe([weak](const std::string& did) {
            if (auto self = weak.lock()) self->showClarification(did);
        })
        .disposed(disposeBag);
    // Back from the call the user placed: the dialer has done its work.
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(platform::app::didBecomeActiveNotification), nullptr,
        [weak](const platform::Notification&) {
            // The app also becomes active at times that have nothing to do with a call, such as
            // after a look at another app. The dialer closes only if the clarification sheet is
            // up; otherwise the entry stays as it was.
            auto self = weak.lock();
            if (!self || self->clarificationView()->isHidden()) return;
            if (auto* navigation = self->navigationController()) navigation->dismiss(true);
        });
}

// --- Entry ---------------------------------------------------------------------

std::string AutomaticCallRecordingDialerViewController::maskedNumber() const {
    // Country code "1" selects usFormat and other codes select otherFormat, as does a missing view
    // model. The mask affects display only: phoneNumber keeps its unmasked characters, and
    // callTapped sends those.
    const bool us = viewModel && viewModel->userCountryCode() == "1";
    return ui::applyingDigitMask(phoneNumber, us ? usFormat : otherFormat, U'#');
}

// To be called after each change to phoneNumber, since neither the label nor the delete button
// follows the string by itself. The contact name is left alone here, so that picking a contact can
// use this method too.
void AutomaticCallRecordingDialerViewController::refreshEntry() {
    deleteButton()->setHidden(blank(phoneNumber));
    numberLabel()->setText(maskedNumber());
}

void AutomaticCallRecordingDialerViewController::keyTapped(long index) {
    // The length is checked before the append, so an entry that has reached maxTypedCharacters
    // ignores further keys.
    if (!viewModel || phoneNumber.size() >= maxTypedCharacters) return;
    // The negative test comes before the cast, because a negative long turned into size_t becomes
    // a huge number. After both tests the unchecked indexing below stays in range.
    if (index < 0 || static_cast<std::size_t>(index) >= viewModel->dialPadCharacters.size()) return;
    phoneNumber += viewModel->dialPadCharacters[static_cast<std::size_t>(index)];
    refreshEntry();
    // An edited number may no longer belong to the picked contact, so the name goes. deleteTapped
    // and clearTapped do the same.
    contactNameLabel()->setText(std::string());
}

void AutomaticCallRecordingDialerViewController::deleteTapped() {
    // pop_back on an empty string is undefined behaviour, so a blank entry returns first.
    if (blank(phoneNumber)) return;
    phoneNumber.pop_back();
    refreshEntry();
    contactNameLabel()->setText(std::string());
}

void AutomaticCallRecordingDialerViewController::clearTapped() {
    phoneNumber.clear();
    refreshEntry();
    contactNameLabel()->setText(std::string());
}

// Checks come before side effects: a missing country code gives a banner, and a high-rate number
// stops here, so neither is counted as a call event nor starts the spinner or a request.
void AutomaticCallRecordingDialerViewController::callTapped() {
    if (!viewModel) return;
    const auto code = viewModel->userCountryCode();
    if (blank(code)) {
        ui::AlertManager::shared().showBanner(ui::localized("error.acr_invalid_country"));
        return;
    }
    // Country code and entry are joined with no plus sign or separator: "1" and "2025550123" give
    // "12025550123".
    const auto destination = code + phoneNumber;
    if (viewModel->isHighRateNumber(destination)) return;
    managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::acrCallNowAndRecord);
    // The spinner starts before the request so that a reply arriving at once finds it running and
    // can stop it.
    activityIndicator()->startAnimating();
    viewModel->requestDID(destination);
}

void AutomaticCallRecordingDialerViewController::showHighRateAlert() {
    activityIndicator()->stopAnimating();
    managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::acrHighRate);
    std::weak_ptr<AutomaticCallRecordingDialerViewController> weak = weakAs<AutomaticCallRecordingDialerViewController>();
    ui::AlertManager::shared().showConfirmation(ui::localized("alert.high_rate_title"),
                                                ui::localized("alert.high_rate_description"),
                                                ui::localized("cta.make_a_call"), std::nullopt, nullptr, [weak] {
                                                    // The lock only asks whether the dialer still
                                                    // exists; once it is gone, confirming the alert does
                                                    // nothing.
                                                    if (weak.lock()) callAccessNumber();
                                                });
}

// Fills the sheet and then reveals it, so that it doesn't appear with empty labels. The view model
// is used without a check because the call comes from its own onGotDID signal, which is subscribed
// to only when it exists.
void AutomaticCallRecordingDialerViewController::showClarification(const std::string& did) {
    const auto format = managers::PhoneFormat::shared();
    // The line's number is tried in three forms: national style for the user's country, then
    // international style for the default region, and finally the text as received, so the label
    // has something to show when neither formatting works.
    auto shown = format->format(did, viewModel->userCountryCode(), managers::PhoneNumberFormat::national);
    if (!shown) {
        shown = format->format(did, managers::PhoneFormat::defaultRegionCode(), managers::PhoneNumberFormat::international);
    }
    clarificationDIDLabel()->setText(shown ? *shown : did);
    clarificationDestinationLabel()->setText(viewModel->userCountryCode() + " " + maskedNumber());
    clarificationView()->setHidden(false);
    // The sheet lies in the root view and can't cover the navigation bar, so the bar is hidden
    // separately.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// --- Contacts ------------------------------------------------------------------

void AutomaticCallRecordingDialerViewController::contactsTapped() {
    // The highlight moves to the contacts tab while the picker is up. Both delegate callbacks,
    // cancel and selection, call restoreTabTints to move it back.
    contactsImageView()->setTintColor(ui::colorFromHex(selectedTint));
    keypadImageView()->setTintColor(Color::white());
    auto picker = std::make_shared<platform::contactsui::ContactPickerViewController>();
    picker->delegate = std::static_pointer_cast<platform::contactsui::ContactPickerDelegate>(
        sharedAs<AutomaticCallRecordingDialerViewController>());
    if (auto* navigation = navigationController()) navigation->present(picker, true);
}

void AutomaticCallRecordingDialerViewController::restoreTabTints() {
    contactsImageView()->setTintColor(Color::white());
    keypadImageView()->setTintColor(ui::colorFromHex(selectedTint));
}

void AutomaticCallRecordingDialerViewController::contactPickerDidCancel(platform::contactsui::ContactPickerViewController&) {
    restoreTabTints();
}

void AutomaticCallRecordingDialerViewController::contactPickerDidSelectContact(
    platform::contactsui::ContactPickerViewController& picker, const platform::system::Contact& contact) {
    restoreTabTints();
    // A contact without numbers leaves the current entry and name as they were; the picker closes
    // and a banner tells the user.
    if (contact.phoneNumbers.empty()) {
        picker.dismiss(true);
        ui::AlertManager::shared().showBanner(ui::localized("alert.number_fetch_error"));
        return;
    }
    // The first stored number is used, reduced to digits so that the prefix tests below are not
    // upset by spaces, brackets or a plus sign.
    const auto digits = managers::PhoneFormat::shared()->normalizeDigitsOnly(contact.phoneNumbers.front().stringValue);
    const auto code = viewModel ? viewModel->userCountryCode() : std::string();
    if (!blank(code)) {
        // Removes the prefix that callTapped would otherwise add a second time. With code "44",
        // "447700900123" becomes "7700900123"; "07700900123" gives the same by losing its leading
        // zero; "7700900123" is kept as it is. The country code is tested first, so at most one
        // prefix is removed.
        if (digits.starts_with(code)) {
            phoneNumber = digits.substr(code.size());
        } else if (digits.starts_with('0')) {
            phoneNumber = digits.substr(1);
        } else {
            phoneNumber = digits;
        }
    }
    refreshEntry();
    contactNameLabel()->setText(contact.givenName + " " + contact.familyName);
    picker.dismiss(true);
}

// --- Dial pad ------------------------------------------------------------------

long AutomaticCallRecordingDialerViewController::numberOfItems(CollectionView&, long) { return keyCount; }

std::shared_ptr<CollectionViewCell> AutomaticCallRecordingDialerViewController::cellForItem(CollectionView& view,
                                                                                            IndexPath indexPath) {
    auto cell = view.dequeueReusableCell(std::string(DialNumberCollectionViewCell::reuseIdentifier), indexPath);
    auto key = std::dynamic_pointer_cast<DialNumberCollectionViewCell>(cell);
    // The data source has to return a cell, so a plain one is given if the dequeued cell has
    // another type or there is no view model.
    if (!key || !viewModel) return std::make_shared<CollectionViewCell>();
    const auto i = static_cast<std::size_t>(indexPath.item());
    // at() throws when the index is out of range, so keyCount must not be larger than either the
    // character list or the subtitle list.
    key->setCharacter(viewModel->dialPadCharacters.at(i));
    key->setSubtitle(viewModel->dialPadSubtitles.at(i));
    key->setAccessibilityIdentifier(keyIdentifier(viewModel->dialPadCharacters.at(i)));
    // Index 9, the first key of the fourth row when rows hold three, has no visible disc. The
    // colour is set in both cases because a reused cell may still carry the one from its previous
    // key.
    key->contentView().setBackgroundColor(i == 9 ? Color::clear() : ui::colorFromHex("333333"));
    return key;
}

// The pad is a single run of keys, so the item number alone is the index into dialPadCharacters.
void AutomaticCallRecordingDialerViewController::didSelectItem(CollectionView&, IndexPath indexPath) {
    keyTapped(indexPath.item());
}

// Key size, line spacing and the gap between keys share the same narrow test and must be tuned
// together: three keys and two gaps have to fit the pad's width, or the rows break differently.
std::optional<Size> AutomaticCallRecordingDialerViewController::sizeForItem(CollectionView&, IndexPath) {
    return narrow(*view()) ? Size{60, 60} : Size{70, 70};
}

std::optional<double> AutomaticCallRecordingDialerViewController::minimumLineSpacing(CollectionView&, long) {
    return narrow(*view()) ? 12 : 25;
}

std::optional<double> AutomaticCallRecordingDialerViewController::minimumInteritemSpacing(CollectionView&, long) {
    return narrow(*view()) ? 30 : 41;
}

// --- Layout --------------------------------------------------------------------

void AutomaticCallRecordingDialerViewController::setupLayout() {
    auto& root = *view();
    auto& safe = root.safeAreaLayoutGuide();
    const double width = root.bounds().size.width;
    // Views left translating their autoresizing mask would get constraints made from their frames,
    // which would conflict with the ones activated below.
    auto off = [](View& v) { v.setTranslatesAutoresizingMaskIntoConstraints(false); };
    // Calling the getters here also creates the views, and a braced list is evaluated from left to
    // right, so its order sets the stacking: the contacts button over the bottom stack, the delete
    // button over the pad, the sheet over those and the spinner on top. The raw pointers stay
    // valid because the controller's members own the views.
    for (View* v : std::initializer_list<View*>{
             bottomStackView().get(), contactsButton().get(), numberView().get(), flagImageView().get(),
             numberSeparator().get(), countryCodeLabel().get(), clearButton().get(), numberLabel().get(),
             callLabel().get(), callButton().get(), collectionView().get(), contactNameLabel().get(),
             deleteButton().get(), clarificationView().get(), clarificationDestinationLabel().get(),
             clarificationDestinationTitleLabel().get(), clarificationDIDTitleLabel().get(),
             clarificationDIDLabel().get(), activityIndicator().get(), contactsImageView().get(),
             keypadImageView().get()}) {
        off(*v);
    }
    auto& number = *numberView();
    auto& pad = *collectionView();
    auto& overlay = *clarificationView();
    const bool small = narrow(root);
    // Keeps the delete button under the right-hand column as the pad's side insets grow: 10 at a
    // width of 375, 29.5 at 414. With 10 to its right and a width of 50, its centre is 35 from the
    // edge of the keys, the middle of a 70-point key.
    const double deleteTrailing = small ? 10 : (width - 375) / 2 + 10;
    // The bottom stack places its tabs itself (two equal halves around a
    // 120-point gap, the icon above the label): the contacts icon, the labels'
    // top and the gap between the tabs are named from the stack's edges.
    constexpr double tabIconSide = 35, tabSpacing = 3, tabGap = 120;
    // Each tab takes half of what the gap leaves, and its centre is half of that again. At 375 the
    // tabs are 127.5 wide and the first centre is at 63.75; at 320 it is at 50.
    const double contactsCentreX = (width - tabGap) / 4;
    // Constraints need a common ancestor, so the views had to be in the tree before this call. The
    // call button's bottom meets the bottom edge of the tab icons, and its label starts 38 below
    // the stack's top, level with theirs. The delete button's offsets of 142 and 108 from the
    // pad's centre reach the last of four centred rows: one and a half steps of 95 or 72 points.
    // The sheet is pinned to the root's edges, not the safe area, to cover the full screen.
    LayoutConstraint::activate({
        bottomStackView()->bottomAnchor().constraint(safe.bottomAnchor(), -20),
        bottomStackView()->leadingAnchor().constraint(root.leadingAnchor()),
        bottomStackView()->trailingAnchor().constraint(root.trailingAnchor()),
        contactsImageView()->widthAnchor().constraint(35),
        contactsImageView()->heightAnchor().constraint(35),
        keypadImageView()->widthAnchor().constraint(35),
        keypadImageView()->heightAnchor().constraint(35),
        contactsButton()->centerXAnchor().constraint(root.leadingAnchor(), contactsCentreX),
        contactsButton()->centerYAnchor().constraint(bottomStackView()->topAnchor(), tabIconSide / 2),
        contactsButton()->widthAnchor().constraint(60),
        contactsButton()->heightAnchor().constraint(60),
        number.topAnchor().constraint(safe.topAnchor(), 20),
        number.leadingAnchor().constraint(root.leadingAnchor(), 30),
        number.trailingAnchor().constraint(root.trailingAnchor(), -30),
        number.heightAnchor().constraint(52),
        flagImageView()->centerYAnchor().constraint(number.centerYAnchor()),
        flagImageView()->leadingAnchor().constraint(number.leadingAnchor(), 17),
        flagImageView()->widthAnchor().constraint(29),
        flagImageView()->heightAnchor().constraint(20),
        numberSeparator()->centerYAnchor().constraint(number.centerYAnchor()),
        numberSeparator()->leadingAnchor().constraint(flagImageView()->trailingAnchor(), 45),
        numberSeparator()->widthAnchor().constraint(1),
        numberSeparator()->heightAnchor().constraint(29),
        countryCodeLabel()->centerYAnchor().constraint(number.centerYAnchor()),
        countryCodeLabel()->leadingAnchor().constraint(flagImageView()->trailingAnchor(), 5),
        countryCodeLabel()->trailingAnchor().constraint(numberSeparator()->leadingAnchor(), -5),
        clearButton()->centerYAnchor().constraint(number.centerYAnchor()),
        clearButton()->trailingAnchor().constraint(number.trailingAnchor(), -6),
        clearButton()->widthAnchor().constraint(40),
        clearButton()->heightAnchor().constraint(40),
        numberLabel()->centerYAnchor().constraint(number.centerYAnchor()),
        numberLabel()->leadingAnchor().constraint(numberSeparator()->trailingAnchor(), 15),
        numberLabel()->trailingAnchor().constraint(clearButton()->leadingAnchor(), -6),
        callLabel()->topAnchor().constraint(bottomStackView()->topAnchor(), tabIconSide + tabSpacing),
        callLabel()->centerXAnchor().constraint(root.centerXAnchor()),
        callLabel()->widthAnchor().constraint(tabGap),
        callButton()->bottomAnchor().constraint(bottomStackView()->topAnchor(), tabIconSide),
        callButton()->widthAnchor().constraint(70),
        callButton()->heightAnchor().constraint(70),
        callButton()->centerXAnchor().constraint(callLabel()->centerXAnchor()),
        pad.topAnchor().constraint(number.bottomAnchor(), 30),
        pad.bottomAnchor().constraint(callButton()->topAnchor(), -26),
        pad.leadingAnchor().constraint(root.leadingAnchor(), 40),
        pad.trailingAnchor().constraint(root.trailingAnchor(), -40),
        contactNameLabel()->centerXAnchor().constraint(root.centerXAnchor()),
        contactNameLabel()->topAnchor().constraint(number.bottomAnchor(), 7),
        deleteButton()->widthAnchor().constraint(50),
        deleteButton()->heightAnchor().constraint(50),
        deleteButton()->trailingAnchor().constraint(pad.trailingAnchor(), -deleteTrailing),
        deleteButton()->centerYAnchor().constraint(pad.centerYAnchor(), small ? 108 : 142),
        overlay.topAnchor().constraint(root.topAnchor()),
        overlay.bottomAnchor().constraint(root.bottomAnchor()),
        overlay.leadingAnchor().constraint(root.leadingAnchor()),
        overlay.trailingAnchor().constraint(root.trailingAnchor()),
        clarificationDestinationLabel()->bottomAnchor().constraint(overlay.centerYAnchor(), -20),
        clarificationDestinationLabel()->leadingAnchor().constraint(overlay.leadingAnchor(), 40),
        clarificationDestinationLabel()->trailingAnchor().constraint(overlay.trailingAnchor(), -40),
        clarificationDestinationTitleLabel()->bottomAnchor().constraint(clarificationDestinationLabel()->topAnchor(), -5),
        clarificationDestinationTitleLabel()->leadingAnchor().constraint(overlay.leadingAnchor(), 40),
        clarificationDestinationTitleLabel()->trailingAnchor().constraint(overlay.trailingAnchor(), -40),
        clarificationDIDTitleLabel()->topAnchor().constraint(overlay.centerYAnchor()),
        clarificationDIDTitleLabel()->leadingAnchor().constraint(overlay.leadingAnchor(), 40),
        clarificationDIDTitleLabel()->trailingAnchor().constraint(overlay.trailingAnchor(), -40),
        clarificationDIDLabel()->topAnchor().constraint(clarificationDIDTitleLabel()->bottomAnchor(), 10),
        clarificationDIDLabel()->leadingAnchor().constraint(overlay.leadingAnchor(), 40),
        clarificationDIDLabel()->trailingAnchor().constraint(overlay.trailingAnchor(), -40),
        activityIndicator()->centerXAnchor().constraint(root.centerXAnchor()),
        activityIndicator()->centerYAnchor().constraint(root.centerYAnchor()),
    });
}

}  // namespace quorvo::record
