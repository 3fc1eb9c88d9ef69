/*
 * Runs the code entry screen: a row of boxes, a continue button that rides above the keyboard, and
 * a verification request. A digit travels from a cell's callbacks to checkCompletion, which
 * presses the button by itself once no box is empty; submitCode joins the digits and hands them to
 * PhoneAuthManager, and the view model turns the result into callbacks set in viewDidLoad.
 * viewModel must be set before the view loads. Frames are computed by hand, the button's first,
 * since layoutContent measures the page against it.
 */
#include "QuorvoLogin/EnterCodeViewController.hpp"

#include <algorithm>

#include "LoginSupport.hpp"
#include "Placement.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::login {

using namespace platform::ui;

namespace {

constexpr double codeContinueSide = 56;
// Takes two arguments, the number and a hint; the hint is an empty string until showError supplies
// one.
constexpr const char* promptKey = "label.enter six_digit_code";
// The cells' reuse identifier: the class's full runtime name.
constexpr const char* cellReuseIdentifier = "QuorvoLogin.EnterCodeCollectionViewCell";

}  // namespace

std::string EnterCodeViewController::nationalForm(const std::string& number) {
    return detail::numberIn(number, managers::PhoneNumberFormat::national);
}

ui::AnalyticsScreen EnterCodeViewController::analyticsScreen() const {
    return ui::AnalyticsScreen("enter_sms_verification_screen");
}

// The frames suit a 375 by 812 page and serve until layoutContent computes them from the real
// size. The labels and buttons are held weakly by this class, since their parent views own them.
void EnterCodeViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    scrollView = detail::placeChild<ScrollView>(*root, {0, 0, 375, 812}, "EnterCodeScrollView");
    scrollView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    // The texts and the boxes keep 24 points from the edges at any width;
    // the boxes' side follows the width (a fifth of it goes to the gaps).
    contentView = detail::placeChild<View>(*scrollView, {0, 0, 375, 812}, "EnterCodeContentView");
    contentView->autoresizingMask = AutoresizingMask::flexibleWidth;
    enterDigitsLabel = detail::placeChild<Label>(*contentView, {24, 110, 327, 72}, "EnterCodePromptLabel");
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 0;
    collectionView = std::make_shared<CollectionView>(Rect{24, 196, 327, 56}, layout);
    collectionView->setAccessibilityIdentifier("EnterCodeCollectionView");
    contentView->addSubview(collectionView);
    errorLabel = detail::placeChild<Label>(*contentView, {24, 260, 327, 20}, "EnterCodeErrorLabel");
    notReceivedCodeButton = detail::placeChild<Button>(*contentView, {24, 290, 220, 44}, "NoCodeButton");
    for (View* view : {static_cast<View*>(enterDigitsLabel.lock().get()), static_cast<View*>(collectionView.get()),
                       static_cast<View*>(errorLabel.lock().get())}) {
        view->autoresizingMask = AutoresizingMask::flexibleWidth;
    }
    auto button = RoundedContinueButton::make({295, 0, codeContinueSide, codeContinueSide});
    button->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    button->setAccessibilityIdentifier("EnterCodeSubmitButton");
    root->addSubview(button);
    continueButtonView = button;
    // The constant is the distance from the button's bottom down to the safe area's bottom edge.
    auto bottom = root->safeAreaLayoutGuide().bottomAnchor().constraint(button->bottomAnchor(), bottomDistance);
    bottom->setActive(true);
    continueStackViewBottomConstraint = bottom;
    // continueStackViewBottomConstraint is weak, so retained_ keeps the constraint alive for the
    // later setConstant calls.
    retained_ = {bottom};
    setView(root);
}

void EnterCodeViewController::viewDidLoad() {
    if (!viewModel) platform::fatalError("EnterCodeViewController: the view model is not set");
    // The closures below are kept by views and by the view model, which this controller keeps; a
    // weak capture avoids a cycle.
    std::weak_ptr<EnterCodeViewController> weak = weakAs<EnterCodeViewController>();
    detail::observeKeyboard(weak.lock());
    view()->setBackgroundColor(Color::white());
    contentView->setBackgroundColor(Color::white());
    scrollView->setBackgroundColor(Color::clear());
    if (auto label = errorLabel.lock()) {
        label->setHidden(true);
        label->setTextColor(detail::errorRed());
    }
    if (auto label = enterDigitsLabel.lock()) {
        label->setNumberOfLines(0);
        label->setTextColor(Color::black());
        label->setText(ui::localized(promptKey, {nationalForm(viewModel->userNumber), std::string()}));
    }
    if (auto button = notReceivedCodeButton.lock()) {
        button->setTitle(ui::localized("label.did_not_receive_code"), ControlStates::normal);
        button->setTitleColor(Color::black(), ControlStates::normal);
        button->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->didNotReceivedCodeTapped();
            },
            ControlEvent::touchUpInside);
    }
    collectionView->setBackgroundColor(Color::clear());
    // The cell factory below loads the nib by name, so the name has to be registered before the
    // first cell is made.
    registerEnterCodeCellNib();
    collectionView->registerCell(
        [](const std::string&) -> std::shared_ptr<CollectionViewCell> {
            auto views = Nib::load(EnterCodeCollectionViewCell::nibName);
            return views.empty() ? nullptr : std::dynamic_pointer_cast<CollectionViewCell>(views.front());
        },
        cellReuseIdentifier);
    collectionView->setDelegate(weak);
    collectionView->setDataSource(weak);
    if (auto button = continueButtonView.lock()) {
        // Stays off until checkCompletion finds no empty box.
        button->isEnabled = false;
        button->onPressed = [weak] {
            // checkCompletion calls onPressed from inside a box's edit callback; queueing lets
            // that edit finish before submitCode reads the boxes and drops the focus.
            platform::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->submitCode();
            });
        };
    }
    auto back = BarButtonItem::withImage(Image::named("BackButton").value_or(Image("BackButton", {24, 24})),
                                         BarButtonItemStyle::plain, [weak] {
                                             if (auto self = weak.lock()) self->pressedBack();
                                         });
    back->setAccessibilityIdentifier("EnterCodeBackButton");
    navigationItem().setLeftBarButtonItem(back);
    viewModel->onEnableButton = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto button = self->continueButtonView.lock()) button->isEnabled = true;
    };
    // This closure only queues showError. When a result comes in on the main queue, onEnableButton
    // therefore runs first, and showError then leaves the button disabled over emptied boxes.
    viewModel->onError = [weak](const std::string& message) {
        platform::DispatchQueue::main().async([weak, message] {
            if (auto self = weak.lock()) self->showError(message);
        });
    };
}

void EnterCodeViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    statusBarStyle = StatusBarStyle::defaultStyle;
    detail::clearNavigationBar(*this);
}

void EnterCodeViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Only a screen leaving its parent counts as going back; one covered by a further screen does
    // not.
    if (isMovingFromParent()) managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::smsCodeBack);
    detail::restoreNavigationBar(*this);
    if (auto label = errorLabel.lock()) label->setHidden(true);
}

void EnterCodeViewController::viewDidLayoutSubviews() {
    placeContinueButton();
    layoutContent();
}

void EnterCodeViewController::placeContinueButton() {
    auto button = continueButtonView.lock();
    auto bottom = continueStackViewBottomConstraint.lock();
    if (button && bottom && view()) detail::placeAboveBottom(*button, *view(), bottom->constant());
}

// Stacks the prompt, the boxes, the error line and the no-code button from a computed top, then
// sizes the scrolled content. Does nothing until all the views exist.
void EnterCodeViewController::layoutContent() {
    auto prompt = enterDigitsLabel.lock();
    auto error = errorLabel.lock();
    auto noCode = notReceivedCodeButton.lock();
    auto button = continueButtonView.lock();
    if (!prompt || !error || !noCode || !button || !scrollView || !view()) return;
    constexpr double side = 24, tallGap = 110, shortGap = 16, clearOfButton = 8;
    const Rect page = scrollView->bounds();
    const double inner = std::max(0.0, page.width() - 2 * side);
    const double promptHeight = std::max(44.0, std::ceil(prompt->sizeThatFits({inner, 0}).height));
    // Each box takes 1.25 shares of the width, the extra quarter being gap. With six cells and a
    // width of 327, the side is 327 / 7.5 = 43.6. sizeForItem repeats this formula, so change both
    // together or the row no longer matches the collection view's height.
    const double box = inner / (numberOfCells * 1.25);
    const Size noCodeSize = noCode->sizeThatFits({inner, 0});
    const double noCodeWidth = std::min(inner, std::ceil(noCodeSize.width) + 8);
    const double noCodeHeight = std::max(44.0, std::ceil(noCodeSize.height));
    const double contentHeight = promptHeight + 14 + box + 8 + 20 + 10 + noCodeHeight;
    // The room between the bar and the continue button, as the page shows
    // it scrolled to its top.
    const EdgeInsets inset = scrollView->adjustedContentInset();
    const double room = button->frame().minY() - scrollView->frame().minY() - inset.top - clearOfButton;
    // The stack slides up as the room shrinks. For a content height of 212, a room of 400 gives
    // 188, held to 110; a room of 250 gives 38; a room of 200 gives -12, raised to 16, and the
    // page has to scroll.
    const double top = std::clamp(room - contentHeight, shortGap, tallGap);
    double y = top;
    prompt->setFrame({side, y, inner, promptHeight});
    y += promptHeight + 14;
    collectionView->setFrame({side, y, inner, box});
    y += box + 8;
    error->setFrame({side, y, inner, 20});
    y += 20 + 10;
    noCode->setFrame({side, y, noCodeWidth, noCodeHeight});
    y += noCodeHeight + clearOfButton;
    contentView->setFrame({0, 0, page.width(), std::max(y, page.height() - inset.vertical())});
    scrollView->setContentSize(contentView->frame().size);
    // The page scrolls its content clear of the continue button (and of the
    // keyboard under it): what lies below the button's top can move above it.
    const double below = std::max(0.0, view()->bounds().height() - button->frame().minY() + clearOfButton -
                                            view()->safeAreaInsets().bottom);
    scrollView->setContentInset({0, 0, below, 0});
}

void EnterCodeViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* frame = notification.userInfoValue<Rect>(Keyboard::frameEndKey);
    if (!frame) return;
    if (auto bottom = continueStackViewBottomConstraint.lock()) {
        // The keyboard's height counts from the screen's bottom, the constant from the safe
        // area's, so the safe area is taken off: a keyboard of 336 over a safe area of 34 gives
        // 302 plus bottomDistance.
        bottom->setConstant(frame->size.height - view()->safeAreaInsets().bottom + bottomDistance);
    }
    placeContinueButton();
    layoutContent();
}

void EnterCodeViewController::keyboardWillHide(const platform::Notification&) {
    // Back to the resting distance; the content follows the button, so both are laid out again.
    if (auto bottom = continueStackViewBottomConstraint.lock()) bottom->setConstant(bottomDistance);
    placeContinueButton();
    layoutContent();
}

long EnterCodeViewController::numberOfItems(CollectionView&, long) { return static_cast<long>(numberOfCells); }

std::optional<Size> EnterCodeViewController::sizeForItem(CollectionView& view, IndexPath) {
    const double side = view.bounds().size.width / (numberOfCells * 1.25);
    return Size{side, side};
}

std::optional<double> EnterCodeViewController::minimumInteritemSpacing(CollectionView& view, long) {
    const double width = view.bounds().size.width;
    // The boxes fill width / 1.25, four fifths of the row, whatever their number; the rest is
    // divided by 5, the gaps between six boxes. A width of 327 leaves 65.4, or 13.08 for a gap.
    return (width - numberOfCells * width / (numberOfCells * 1.25)) / 5;
}

std::shared_ptr<CollectionViewCell> EnterCodeViewController::cellForItem(CollectionView& view, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<EnterCodeCollectionViewCell>(view.dequeueReusableCell(cellReuseIdentifier, indexPath));
    // A cell of another type is replaced by a plain one, so the collection view still gets a cell.
    if (!cell) return std::make_shared<CollectionViewCell>();
    if (indexPath.item() == 0 && cell->inputTextField) {
        // The box takes the focus once it is on screen (a cell being made is
        // not in a window yet).
        std::weak_ptr<SingleDigitTextField> field = cell->inputTextField;
        if (!cell->inputTextField->becomeFirstResponder()) {
            platform::DispatchQueue::main().async([field] {
                if (auto box = field.lock()) box->becomeFirstResponder();
            });
        }
    }
    std::weak_ptr<EnterCodeViewController> weak = weakAs<EnterCodeViewController>();
    const long index = indexPath.item();
    // Cells are reused, so the callbacks are set again here with the index the cell now stands
    // for.
    cell->onNextCell = [weak, index] {
        if (auto self = weak.lock()) self->focusNextCell(index);
    };
    cell->onPreviousCell = [weak, index] {
        if (auto self = weak.lock()) self->focusPreviousCell(index);
    };
    cell->onTextChange = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->checkCompletion();
        if (auto label = self->errorLabel.lock()) label->setHidden(true);
    };
    return cell;
}

// Returns the boxes in index order, whatever order the collection view lists them in, because
// submitCode joins the digits in this order. The raw pointers belong to cells held by the
// collection view: use them at once and do not store them.
std::vector<std::pair<long, EnterCodeCollectionViewCell*>> EnterCodeViewController::visibleBoxes() const {
    std::vector<std::pair<long, EnterCodeCollectionViewCell*>> boxes;
    for (const auto& path : collectionView->indexPathsForVisibleItems()) {
        if (auto* box = dynamic_cast<EnterCodeCollectionViewCell*>(collectionView->cellForItem(path).get())) {
            boxes.emplace_back(path.item(), box);
        }
    }
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return boxes;
}

// Gives null for an index with no visible box, such as -1 from the first box or one past the last;
// both focus methods rely on it.
EnterCodeCollectionViewCell* EnterCodeViewController::visibleBox(long index) const {
    for (const auto& [position, box] : visibleBoxes()) {
        if (position == index) return box;
    }
    return nullptr;
}

void EnterCodeViewController::focusNextCell(long index) {
    if (auto* next = visibleBox(index + 1); next && next->inputTextField) {
        next->inputTextField->becomeFirstResponder();
    } else if (auto* current = visibleBox(index); current && current->inputTextField) {
        // No box follows the last one, so the focus is given up.
        current->inputTextField->resignFirstResponder();
    }
}

void EnterCodeViewController::focusPreviousCell(long index) {
    auto* previous = visibleBox(index - 1);
    if (!previous || !previous->inputTextField) return;
    // Backspace in an empty box removes the previous digit and lands there, ready for a new one.
    previous->inputTextField->setText(std::string());
    previous->inputTextField->becomeFirstResponder();
}

// Counts the empty boxes after an edit. With five of six filled, one is empty and the button goes
// off; the sixth digit brings the count to 0, turns the button on and submits without a tap.
void EnterCodeViewController::checkCompletion() {
    long empty = 0;
    for (const auto& [position, box] : visibleBoxes()) {
        if (!box->inputTextField || box->inputTextField->text().empty()) ++empty;
    }
    auto button = continueButtonView.lock();
    if (!button) return;
    button->isEnabled = empty == 0;
    if (empty == 0 && button->onPressed) button->onPressed();
}

void EnterCodeViewController::submitCode() {
    std::string code;
    for (const auto& [position, box] : visibleBoxes()) {
        if (!box->inputTextField) continue;
        code += box->inputTextField->text();
        box->inputTextField->resignFirstResponder();
    }
    auto button = continueButtonView.lock();
    if (button) button->setLoading(true);
    std::weak_ptr<RoundedContinueButton> weakButton = button;
    // Ends the loading state after loadingLimit even if no result comes.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + loadingLimit, [weakButton] {
        if (auto button = weakButton.lock()) button->setLoading(false);
    });
    // Held weakly, so a result that arrives after the screen and its model are gone is dropped.
    std::weak_ptr<EnterCodeViewModel> model = viewModel;
    managers::PhoneAuthManager::shared()->verifyCode(
        code, viewModel->sha256PrivacyPolicy, viewModel->sha256TermsOfService,
        [model](bool success, managers::PhoneAuthManager::ErrorPointer error) {
            if (auto self = model.lock()) self->handleVerifyResult(success, error);
        });
}

// Shows the message, repeats the prompt with the hint in red, and empties the boxes for a new
// attempt. It touches views, so it must run on the main queue, as the onError closure sees to.
void EnterCodeViewController::showError(const std::string& message) {
    if (auto label = errorLabel.lock()) {
        label->setText(message);
        label->setHidden(false);
    }
    if (auto label = enterDigitsLabel.lock()) {
        const auto hint = ui::localized("label.did_you_enter_correct_number");
        TextAttributes whole;
        whole.font = Font::systemFont(20, FontWeight::light);
        AttributedString prompt(ui::localized(promptKey, {nationalForm(viewModel->userNumber), hint}), whole);
        const auto range = prompt.range(hint);
        // A translation that leaves out the second argument has no such range, and the prompt
        // stays in one colour.
        if (range.location != TextRange::notFound) {
            TextAttributes red;
            red.foregroundColor = Color::systemRed();
            prompt.addAttributes(red, range);
        }
        label->setAttributedText(prompt);
        // The prompt with its hint may take another line: the page lays out again.
        layoutContent();
    }
    for (const auto& [position, box] : visibleBoxes()) {
        if (box->inputTextField) box->inputTextField->setText(std::string());
    }
    if (auto button = continueButtonView.lock()) {
        button->setLoading(false);
        // The boxes are empty again, so the button waits for checkCompletion.
        button->isEnabled = false;
    }
}

void EnterCodeViewController::pressedBack() {
    // Outside a navigation controller this does nothing.
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void EnterCodeViewController::editButtonPressed() { pressedBack(); }

void EnterCodeViewController::didNotReceivedCodeTapped() {
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::smsCodeNotReceived);
    if (viewModel->onResendCode) viewModel->onResendCode(viewModel->userNumber);
}

}  // namespace quorvo::login
