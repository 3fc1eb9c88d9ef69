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

namespace ui = platform::ui;
using platform::rx::Unit;
using quorvo::ui::anchor;
using quorvo::ui::localized;

std::shared_ptr<quorvo::ui::BaseNavigationController> makeEditListViewController(const Category& category) {
    auto screen = std::make_shared<EditListViewController>();
    screen->viewModel = lists::makeEditListViewModel(category);
    return std::make_shared<quorvo::ui::BaseNavigationController>(screen);
}

EditListViewController::EditListViewController()
    : activityIndicator(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::whiteLarge)),
      dismissButton(std::make_shared<ui::Button>()),
      textField(std::make_shared<ui::TextField>()),
      separatorView(std::make_shared<ui::View>()),
      editButton(std::make_shared<ui::Button>()) {}

void EditListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(quorvo::ui::colorFromHex("27272A"));
    for (const auto& made : std::initializer_list<std::shared_ptr<ui::View>>{activityIndicator, dismissButton, textField,
                                                                             separatorView, editButton})
        root.addSubview(made);

    activityIndicator->setHidesWhenStopped(true);
    activityIndicator->color = ui::Color{60.0 / 255, 60.0 / 255, 67.0 / 255, 0.29};
    activityIndicator->setAccessibilityIdentifier("EditListActivityIndicator");

    dismissButton->setImage(ui::Image::named("Icon.Close").value_or(ui::Image("Icon.Close", {30, 30})));
    dismissButton->setImageEdgeInsets({5, 5, 5, 5});
    dismissButton->setAccessibilityIdentifier("EditListCloseButton");
    std::weak_ptr<EditListViewController> weak = weakAs<EditListViewController>();
    dismissButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->dismissTapped();
        },
        ui::ControlEvent::touchUpInside);

    textField->textColor = ui::Color::white();
    textField->textAlignment = ui::TextAlignment::center;
    textField->setBackgroundColor(ui::Color::clear());
    textField->setTintColor(ui::Color::white());
    textField->setPlaceholder(localized("label.list_name_placeholder"));
    textField->traits.autocapitalizationType = ui::AutocapitalizationType::sentences;
    textField->traits.returnKeyType = ui::ReturnKeyType::done;
    textField->delegate = weakAs<ui::TextFieldDelegate>();
    textField->font = ui::Font::systemFont(24, ui::FontWeight::bold);
    textField->setAccessibilityIdentifier("EditListTextField");

    separatorView->setBackgroundColor(ui::Color::white());

    editButton->setTitle(std::string());
    editButton->titleLabel().setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    editButton->titleLabel().textAlignment = ui::TextAlignment::center;
    editButton->setBackgroundColor(ui::Color::white());
    quorvo::ui::setCornerRadius(*editButton, 10);
    ui::TextAttributes attributes;
    attributes.font = ui::Font::systemFont(17, ui::FontWeight::semibold);
    attributes.foregroundColor = ui::Color::black();
    editButton->setAttributedTitle(ui::AttributedString(localized("label.save"), attributes));
    editButton->setAccessibilityIdentifier("EditListSaveButton");
    editButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->editTapped();
        },
        ui::ControlEvent::touchUpInside);

    bindViewModel();
    setupLayout();
}

void EditListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void EditListViewController::setupLayout() {
    auto& root = *view();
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
    editButton->centerXAnchor().constraint(root.centerXAnchor())->setActive(true);
    activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    quorvo::ui::centerInView(*activityIndicator, root);
}

void EditListViewController::bindViewModel() {
    if (!viewModel) platform::fatalError("EditListViewController: the view model is set before the view loads");
    std::weak_ptr<EditListViewController> weak = weakAs<EditListViewController>();
    viewModel->onStartedActivity
        .subscribe([weak](const Unit&) {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        })
        .disposed(disposeBag);
    viewModel->onEditedCategory
        .subscribe([weak](const Unit&) {
            if (auto self = weak.lock()) self->closeNavigation();
        })
        .disposed(disposeBag);
    viewModel->onError
        .subscribe([weak](const std::string& text) {
            auto self = weak.lock();
            if (!self) return;
            self->activityIndicator->stopAnimating();
            quorvo::ui::AlertManager::shared().showBanner(text);
        })
        .disposed(disposeBag);
}

void EditListViewController::validateAndSave() {
    if (activityIndicator->isAnimating()) return;
    const std::string name = textField->text();
    if (quorvo::ui::isEmptyOrWhitespace(name)) {
        quorvo::ui::AlertManager::shared().showBanner(localized("error.list_name_empty"));
        return;
    }
    viewModel->save(name);
}

void EditListViewController::dismissTapped() { closeNavigation(); }

void EditListViewController::closeNavigation() {
    if (auto* navigation = navigationController()) navigation->dismiss(true);
    else dismiss(true);
}

bool EditListViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }

}  // namespace quorvo::recordings
