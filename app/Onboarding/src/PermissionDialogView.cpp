#include "QuorvoOnboarding/PermissionDialogView.hpp"

#include "OnboardingScreenSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::onboarding {

namespace ui = platform::ui;

namespace {

// The interface file: a 270 x 140 alert with a title, a message, a single
// text (contacts), a hairline and two buttons side by side.
std::vector<std::shared_ptr<ui::View>> dialogNib(ui::Responder* owner) {
    auto content = std::make_shared<ui::View>(ui::Rect{0, 0, 270, 140});
    auto* dialog = dynamic_cast<PermissionDialogView*>(owner);
    auto title = detail::place<ui::Label>(*content, {16, 16, 238, 22}, "PermissionDialogTitle");
    auto details = detail::place<ui::Label>(*content, {16, 40, 238, 44}, "PermissionDialogDetails");
    auto full = detail::place<ui::Label>(*content, {16, 16, 238, 68}, "PermissionDialogText");
    auto separator = detail::place<ui::View>(*content, {0, 95, 270, 1}, "PermissionDialogSeparator");
    auto dontAllow = detail::place<ui::Button>(*content, {0, 96, 135, 44}, "PermissionDialogDontAllow");
    auto allow = detail::place<ui::Button>(*content, {135, 96, 135, 44}, "PermissionDialogAllow");
    for (auto* l : {title.get(), details.get(), full.get()}) {
        l->setNumberOfLines(0);
        l->textAlignment = ui::TextAlignment::center;
    }
    if (dialog) {
        dialog->label = title;
        dialog->detailsLabel = details;
        dialog->fullLabel = full;
        dialog->separator = separator;
        dialog->buttonDontAllow = dontAllow;
        dialog->buttonAllow = allow;
        std::weak_ptr<PermissionDialogView> weak = dialog->weakAs<PermissionDialogView>();
        allow->addTarget(
            [weak](ui::Control&) {
                if (auto self = weak.lock()) self->pressedAllow();
            },
            ui::ControlEvent::touchUpInside);
    }
    return {content};
}

}  // namespace

void registerPermissionDialogNib() {
    if (!ui::Nib::exists(PermissionDialogView::nibName)) ui::Nib::registerNib(PermissionDialogView::nibName, dialogNib);
}

PermissionDialogView::PermissionDialogView() : PermissionDialogView(ui::Rect{0, 0, 270, 140}) {}

PermissionDialogView::PermissionDialogView(ui::Rect frame) : View(frame) {}

// The outlets are wired to the dialog itself, which needs a shared owner:
// the content is loaded once the dialog is in a view hierarchy.
void PermissionDialogView::didMoveToSuperview() {
    View::didMoveToSuperview();
    if (!initialised_ && superview()) commonInit();
}

std::shared_ptr<ui::View> PermissionDialogView::loadViewFromNib() {
    registerPermissionDialogNib();
    auto top = ui::Nib::load(nibName, this);
    if (!top.empty() && top.front()) return top.front();
    return std::make_shared<ui::View>();
}

void PermissionDialogView::commonInit() {
    if (initialised_) return;
    initialised_ = true;
    view = loadViewFromNib();
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    view->autoresizingMask = ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight;
    addSubview(view);
    const ui::Color border(0.42, 0.42, 0.42, 1);
    view->layer().setCornerRadius(15);
    view->layer().borderWidth = 1;
    view->layer().borderColor = border;
    if (auto line = separator.lock()) line->setBackgroundColor(border);
    const bool dark = quorvo::ui::PaletteManager::shared().style == quorvo::ui::PaletteManager::Style::dark;
    const ui::Color grey(0.54, 0.54, 0.57, 1);
    const ui::Color slate(0.27, 0.30, 0.33, 1);
    view->setBackgroundColor(dark ? ui::Color::black() : ui::Color::white());
    for (const auto& weak : {label, fullLabel}) {
        if (auto l = weak.lock()) l->setTextColor(dark ? ui::Color::white() : ui::Color::black());
    }
    if (auto l = detailsLabel.lock()) l->setTextColor(dark ? ui::Color::white() : grey);
    if (auto b = buttonDontAllow.lock()) {
        b->setBackgroundColor(dark ? ui::Color::black() : ui::Color::white());
        b->setTitleColor(dark ? ui::Color::white() : grey);
    }
    if (auto b = buttonAllow.lock()) {
        b->setBackgroundColor(dark ? ui::Color::white() : slate);
        b->setTitleColor(dark ? ui::Color::black() : ui::Color::white());
    }
    for (const auto& weak : {label, fullLabel, detailsLabel}) {
        if (auto l = weak.lock()) l->setText(std::nullopt);
    }
    for (const auto& weak : {buttonAllow, buttonDontAllow}) {
        if (auto b = weak.lock()) {
            b->setTitle(std::string());
            b->titleLabel().adjustsFontSizeToFitWidth = true;
        }
    }
}

void PermissionDialogView::configure(bool forContacts) {
    commonInit();
    auto set = [](const std::weak_ptr<ui::Label>& weak, std::optional<std::string> text) {
        if (auto l = weak.lock()) l->setText(std::move(text));
    };
    if (forContacts) {
        set(label, std::nullopt);
        set(fullLabel, quorvo::ui::localized("text.permission_contacts_reason", {quorvo::ui::appShortName()}));
        set(detailsLabel, std::nullopt);
    } else {
        set(label, quorvo::ui::localized("label.allow_notifications"));
        set(fullLabel, std::nullopt);
        set(detailsLabel, quorvo::ui::localized("text.permission_push_reason"));
    }
    if (auto b = buttonDontAllow.lock()) b->setTitle(quorvo::ui::localized("label.dont_allow"));
    if (auto b = buttonAllow.lock()) b->setTitle(quorvo::ui::localized(forContacts ? "label.ok" : "label.allow"));
}

void PermissionDialogView::pressedAllow() {
    if (onPressed) onPressed();
}

}  // namespace quorvo::onboarding
