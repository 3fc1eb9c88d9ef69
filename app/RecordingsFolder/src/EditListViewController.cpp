/*
 * Renames one list: the screen holds a text field, a save button and a close button, and leaves
 * the saving to its view model. The factory sets that view model before the view loads, because
 * the binding done during loading stops the program without one. `validateAndSave` hands the typed
 * name over, and the view model's outputs then start the activity indicator, close the screen or
 * show an error banner. The indicator is also the busy state: while it turns, another save is
 * ignored.
 */
#include "QuorvoRecordingsFolder/EditListViewController.hpp"

#include "QuorvoLists/ListsScreens.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/TextHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using platform::rx::Unit;
using quorvo::ui::anchor;
using quorvo::ui::localized;

// The screen is wrapped in a navigation controller of its own, which is what `closeNavigation`
// later dismisses. The view model must be in place before anything asks for the view, since
// loading it runs `bindViewModel`.
std::shared_ptr<quorvo::ui::BaseNavigationController> makeEditListViewController(const Category& category) {
    auto screen = std::make_shared<EditListViewController>();
    screen->viewModel = lists::makeEditListViewModel(category);
    return std::make_shared<quorvo::ui::BaseNavigationController>(screen);
}

EditListViewController::EditListViewController()
    : activityIndicator(std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::whiteLarge)),
      dismissButton(std::make_shared<pui::Button>()),
      textField(std::make_shared<pui::TextField>()),
      separatorView(std::make_shared<pui::View>()),
      editButton(std::make_shared<pui::Button>()) {}

void EditListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(quorvo::ui::colorFromHex("27272A"));
    // All five views must be in the root before `setupLayout` runs, because it ties them to each
    // other and to the root, and constraints need a common ancestor. The indicator is added first,
    // so it lies behind the other four.
    for (const auto& made : std::initializer_list<std::shared_ptr<pui::View>>{activityIndicator, dismissButton, textField,
                                                                             separatorView, editButton})
        root.addSubview(made);

    activityIndicator->setHidesWhenStopped(true);
    activityIndicator->color = pui::Color{60.0 / 255, 60.0 / 255, 67.0 / 255, 0.29};
    activityIndicator->setAccessibilityIdentifier("EditListActivityIndicator");

    dismissButton->setImage(pui::Image::named("Icon.Close").value_or(pui::Image("Icon.Close", {30, 30})));
    dismissButton->setImageEdgeInsets({5, 5, 5, 5});
    dismissButton->setAccessibilityIdentifier("EditListCloseButton");
    // The buttons belong to this screen, so a strong pointer in their actions would form a cycle
    // and keep the screen alive after it is closed.
    std::weak_ptr<EditListViewController> weak = weakAs<EditListViewController>();
    dismissButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->dismissTapped();
        },
        pui::ControlEvent::touchUpInside);

    textField->textColor = pui::Color::white();
    textField->textAlignment = pui::TextAlignment::center;
    textField->setBackgroundColor(pui::Color::clear());
    textField->setTintColor(pui::Color::white());
    quorvo::ui::setLightGreyPlaceholder(*textField, localized("label.list_name_placeholder"));
    textField->traits.autocapitalizationType = pui::AutocapitalizationType::sentences;
    textField->traits.returnKeyType = pui::ReturnKeyType::done;
    // Brings the return key to `textFieldShouldReturn`.
    textField->delegate = weakAs<pui::TextFieldDelegate>();
    textField->font = pui::Font::systemFont(24, pui::FontWeight::bold);
    textField->setAccessibilityIdentifier("EditListTextField");

    separatorView->setBackgroundColor(pui::Color::white());

    editButton->setTitle(std::string());
    editButton->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    editButton->titleLabel().textAlignment = pui::TextAlignment::center;
    editButton->setBackgroundColor(pui::Color::white());
    quorvo::ui::setCornerRadius(*editButton, 10);
    pui::TextAttributes attributes;
    attributes.font = pui::Font::systemFont(17, pui::FontWeight::semibold);
    attributes.foregroundColor = pui::Color::black();
    editButton->setAttributedTitle(pui::AttributedString(localized("label.save"), attributes));
    editButton->setAccessibilityIdentifier("EditListSaveButton");
    editButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->editTapped();
        },
        pui::ControlEvent::touchUpInside);

    bindViewModel();
    setupLayout();
}

void EditListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Repeated at each appearance and not animated, so the bar doesn't slide away in view. The
    // screen has its own close button.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void EditListViewController::setupLayout() {
    auto& root = *view();
    // The views form a chain down from the root's top edge, so moving one moves those under it.
    // The close button spans 13 to 53, the field 153 to 203, the separator 203 to 204 and the save
    // button 279 to 329.
    anchor(*dismissButton, {.top = root.topAnchor(),
                            .paddingTop = 13,
                            .trailing = root.trailingAnchor(),
                            .paddingTrailing = 23,
                            .width = 40,
                            .height = 40});
    anchor(*textField, {.top = dismissButton->bottomAnchor(),
                        .paddingTop = 100,
                        .leading = root.leadingAnchor(),
                        .paddingLeading = 20,
                        .trailing = root.trailingAnchor(),
                        .paddingTrailing = 20,
                        .height = 50});
    anchor(*separatorView, {.top = textField->bottomAnchor(),
                            .leading = root.leadingAnchor(),
                            .paddingLeading = 20,
                            .trailing = root.trailingAnchor(),
                            .paddingTrailing = 20,
                            .height = 1});
    anchor(*editButton, {.top = separatorView->bottomAnchor(), .paddingTop = 75, .width = 167, .height = 50});
    // The save button has a width but no leading or trailing edge, so without this its horizontal
    // place would be undefined.
    editButton->centerXAnchor().constraint(root.centerXAnchor())->setActive(true);
    activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    quorvo::ui::centerInView(*activityIndicator, root);
}

void EditListViewController::bindViewModel() {
    if (!viewModel) platform::fatalError("EditListViewController: the view model is set before the view loads");
    // Weak in the three handlers below, which would otherwise tie the screen to a view model it
    // holds itself.
    std::weak_ptr<EditListViewController> weak = weakAs<EditListViewController>();
    viewModel->onStartedActivity
        .subscribe([weak](const Unit&) {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        })
        .disposed(disposeBag);
    // The indicator isn't stopped on success: it turns until the screen has gone, so
    // `validateAndSave` refuses a second save while it closes.
    viewModel->onEditedCategory
        .subscribe([weak](const Unit&) {
            if (auto self = weak.lock()) self->closeNavigation();
        })
        .disposed(disposeBag);
    viewModel->onError
        .subscribe([weak](const std::string& text) {
            auto self = weak.lock();
            if (!self) return;
            // Stopping the indicator also lets the user save again after a failure.
            self->activityIndicator->stopAnimating();
            quorvo::ui::AlertManager::shared().showBanner(text);
        })
        .disposed(disposeBag);
}

void EditListViewController::validateAndSave() {
    // Relies on `onStartedActivity` having started the indicator: a second tap during a save
    // returns here and sends nothing.
    if (activityIndicator->isAnimating()) return;
    // A name of three spaces gets the banner and goes no further. One such as " Work " passes, and
    // is handed on with its spaces.
    const std::string name = textField->text();
    if (quorvo::ui::isEmptyOrWhitespace(name)) {
        quorvo::ui::AlertManager::shared().showBanner(localized("error.list_name_empty"));
        return;
    }
    viewModel->save(name);
}

void EditListViewController::dismissTapped() { closeNavigation(); }

void EditListViewController::closeNavigation() {
    // Dismissing through the navigation controller removes the wrapper along with the screen. The
    // other branch serves a screen presented without one.
    if (auto* navigation = navigationController()) navigation->dismiss(true);
    else dismiss(true);
}

// The return key just closes the keyboard; it doesn't save.
bool EditListViewController::textFieldShouldReturn(pui::TextField& field) { return field.resignFirstResponder(); }

}  // namespace quorvo::recordings
