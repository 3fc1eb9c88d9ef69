/*
 * Builds the permission alert in code, registers it as a nib and fills it for either contacts or
 * notifications. Loading is deferred: the first of entering a superview or being configured runs
 * the one-time setup, which loads the nib with the dialog as owner, takes the colours from the
 * palette style and blanks the texts. Configuring then writes the texts for one of the two cases.
 * The views are reached through weak outlets that are locked at each use, so an outlet that was
 * never wired is skipped. A touch on the allow button ends in the owner's callback.
 */
#include "QuorvoOnboarding/PermissionDialogView.hpp"

#include "OnboardingScreenSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;

namespace {

// The interface file: a 270 x 140 alert with a title, a message, a single
// text (contacts), a hairline and two buttons side by side.
std::vector<std::shared_ptr<pui::View>> dialogNib(pui::Responder* owner) {
    auto content = std::make_shared<pui::View>(pui::Rect{0, 0, 270, 140});
    // An owner of another type gives null here: the views are still built and returned, but no
    // outlet or button action is wired.
    auto* dialog = dynamic_cast<PermissionDialogView*>(owner);
    auto title = detail::place<pui::Label>(*content, {16, 16, 238, 22}, "PermissionDialogTitle");
    auto details = detail::place<pui::Label>(*content, {16, 40, 238, 44}, "PermissionDialogDetails");
    // Covers the area of the title and the details together: it starts at 16 like the title and
    // ends at 16 + 68 = 84, where the details end at 40 + 44 = 84. Texts in both layouts would
    // therefore overlap, and configure() clears the layout it does not use.
    auto full = detail::place<pui::Label>(*content, {16, 16, 238, 68}, "PermissionDialogText");
    // The hairline fills the row from 95 to 96, the buttons start at 96 and end at 96 + 44 = 140,
    // the content's height, and 135 + 135 gives its width of 270.
    auto separator = detail::place<pui::View>(*content, {0, 95, 270, 1}, "PermissionDialogSeparator");
    auto dontAllow = detail::place<pui::Button>(*content, {0, 96, 135, 44}, "PermissionDialogDontAllow");
    auto allow = detail::place<pui::Button>(*content, {135, 96, 135, 44}, "PermissionDialogAllow");
    // The system alert's fonts: a semibold title over footnote-sized text.
    for (auto* l : {title.get(), details.get(), full.get()}) {
        l->setNumberOfLines(0);
        l->textAlignment = pui::TextAlignment::center;
        l->setFont(pui::Font::systemFont(13));
    }
    // Has to follow the loop, which gives the title the 13-point font as well.
    title->setFont(pui::Font::systemFont(17, pui::FontWeight::semibold));
    if (dialog) {
        dialog->label = title;
        dialog->detailsLabel = details;
        dialog->fullLabel = full;
        dialog->separator = separator;
        dialog->buttonDontAllow = dontAllow;
        dialog->buttonAllow = allow;
        // The button lives inside the dialog, so a strong capture in its action would form a cycle
        // that keeps the dialog alive. The weak one is locked for the length of a touch.
        std::weak_ptr<PermissionDialogView> weak = dialog->weakAs<PermissionDialogView>();
        allow->addTarget(
            [weak](pui::Control&) {
                if (auto self = weak.lock()) self->pressedAllow();
            },
            pui::ControlEvent::touchUpInside);
    }
    return {content};
}

}  // namespace

void registerPermissionDialogNib() {
    // loadViewFromNib() calls this for each dialog it loads, so an existing registration under the
    // name is left in place.
    if (!pui::Nib::exists(PermissionDialogView::nibName)) pui::Nib::registerNib(PermissionDialogView::nibName, dialogNib);
}

PermissionDialogView::PermissionDialogView() : PermissionDialogView(pui::Rect{0, 0, 270, 140}) {}

PermissionDialogView::PermissionDialogView(pui::Rect frame) : View(frame) {}

// The outlets are wired to the dialog itself, which needs a shared owner:
// the content is loaded once the dialog is in a view hierarchy.
void PermissionDialogView::didMoveToSuperview() {
    View::didMoveToSuperview();
    // Leaving a hierarchy also ends up here, with no superview, and must not load the content. The
    // flag covers a dialog that configure() has already set up.
    if (!initialised_ && superview()) commonInit();
}

std::shared_ptr<pui::View> PermissionDialogView::loadViewFromNib() {
    registerPermissionDialogNib();
    auto top = pui::Nib::load(nibName, this);
    if (!top.empty() && top.front()) return top.front();
    // An empty view stands in when the nib yields nothing, so commonInit() can use the result
    // without a null check.
    return std::make_shared<pui::View>();
}

void PermissionDialogView::commonInit() {
    if (initialised_) return;
    // Set before the work below, so a call that arrives during the setup returns at once instead
    // of loading a second content view.
    initialised_ = true;
    view = loadViewFromNib();
    // The content takes the dialog's current size, which may differ from the nib's 270 x 140, and
    // the flexible width and height below make it follow later resizes.
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    view->autoresizingMask = pui::AutoresizingMask::flexibleWidth | pui::AutoresizingMask::flexibleHeight;
    addSubview(view);
    const pui::Color border(0.42, 0.42, 0.42, 1);
    view->layer().setCornerRadius(15);
    view->layer().borderWidth = 1;
    view->layer().borderColor = border;
    if (auto line = separator.lock()) line->setBackgroundColor(border);
    // The style is read once, during setup. A later change of style does not recolour a dialog
    // that is already set up.
    const bool dark = quorvo::ui::PaletteManager::shared().style == quorvo::ui::PaletteManager::Style::dark;
    const pui::Color grey(0.54, 0.54, 0.57, 1);
    const pui::Color slate(0.27, 0.30, 0.33, 1);
    view->setBackgroundColor(dark ? pui::Color::black() : pui::Color::white());
    for (const auto& weak : {label, fullLabel}) {
        if (auto l = weak.lock()) l->setTextColor(dark ? pui::Color::white() : pui::Color::black());
    }
    if (auto l = detailsLabel.lock()) l->setTextColor(dark ? pui::Color::white() : grey);
    if (auto b = buttonDontAllow.lock()) {
        b->setBackgroundColor(dark ? pui::Color::black() : pui::Color::white());
        b->setTitleColor(dark ? pui::Color::white() : grey);
    }
    if (auto b = buttonAllow.lock()) {
        b->setBackgroundColor(dark ? pui::Color::white() : slate);
        b->setTitleColor(dark ? pui::Color::black() : pui::Color::white());
    }
    // A dialog that is shown without configure() has blank texts and buttons rather than leftovers
    // from the nib.
    for (const auto& weak : {label, fullLabel, detailsLabel}) {
        if (auto l = weak.lock()) l->setText(std::nullopt);
    }
    for (const auto& weak : {buttonAllow, buttonDontAllow}) {
        if (auto b = weak.lock()) {
            b->setTitle(std::string());
            // A long translated title shrinks to fit the fixed button width.
            b->titleLabel().adjustsFontSizeToFitWidth = true;
        }
    }
}

void PermissionDialogView::configure(bool forContacts) {
    // Allows configuring before the dialog is in a hierarchy. The setup must come first because it
    // wires the outlets and clears the texts; run afterwards, it would erase what is written
    // below.
    commonInit();
    auto set = [](const std::weak_ptr<pui::Label>& weak, std::optional<std::string> text) {
        if (auto l = weak.lock()) l->setText(std::move(text));
    };
    // Each branch writes all three labels, so a dialog can be switched from one case to the other
    // without keeping text from the earlier one.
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
    // The callback is optional, and a touch without one does nothing.
    if (onPressed) onPressed();
}

}  // namespace quorvo::onboarding
