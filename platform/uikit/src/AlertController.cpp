/*
 * Presents an alert or action sheet whose content can change before and after its view loads.
 * Setters store the new state and call rebuild, which remakes labels and buttons but keeps the
 * text fields; positions are worked out separately, in the layout closure that loadView installs.
 * Until loadView has made the box, rebuild does nothing, and viewDidLoad then builds from whatever
 * was stored. A tapped button goes to performAction, which dismisses the alert and runs the
 * action's handler afterwards.
 */
#include "platform/uikit/AlertController.hpp"

#include <algorithm>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextField.hpp"

namespace platform::ui {

namespace {
// The alert's look in each appearance, with the system's increased-contrast
// action colours, whose titles read at 4.5:1 on the box. The box is opaque:
// the system's material blurs away what lies behind it.
struct AlertLook {
    Color box;
    Color text;
    // Used for every button whose style is not destructive, cancel included.
    Color action;
    Color destructive;
};

// Any style other than dark, an unspecified one included, gets the light colours.
AlertLook alertLook(const TraitCollection& traits) {
    if (traits.userInterfaceStyle == UserInterfaceStyle::dark)
        return {Color{30.0 / 255, 30.0 / 255, 30.0 / 255, 1}, Color::white(), Color{64.0 / 255, 156.0 / 255, 1},
                Color{1, 105.0 / 255, 97.0 / 255}};
    return {Color{242.0 / 255, 242.0 / 255, 242.0 / 255, 1}, Color::black(), Color{0, 64.0 / 255, 221.0 / 255},
            Color{215.0 / 255, 0, 21.0 / 255}};
}

// An alert's text field: as high as the smallest target a finger hits.
constexpr double kAlertFieldHeight = 44;
}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::string title, AlertActionStyle style, Handler handler) {
    auto a = std::make_shared<AlertAction>();
    a->title_ = std::move(title);
    a->style_ = style;
    a->handler_ = std::move(handler);
    return a;
}

void AlertAction::setEnabled(bool enabled) {
    enabled_ = enabled;
    // The callback exists only once rebuild has made a button for this action. Before that the new
    // state is just stored, and rebuild reads it when it creates the button.
    if (onChange) onChange();
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    modalPresentationStyle = ModalPresentationStyle::custom;
    if (alertTitle_) setTitle(*alertTitle_);
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::setAlertTitle(std::optional<std::string> title) {
    alertTitle_ = std::move(title);
    rebuild();
}

void AlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    rebuild();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    // A null action is ignored, while a second cancel action is fatal. The check comes before the
    // append, so the list holds at most one cancel action, which the ordering in rebuild relies on
    // to put a single button last.
    if (!action) return;
    if (action->style() == AlertActionStyle::cancel) {
        for (auto& a : actions_) {
            if (a->style() == AlertActionStyle::cancel) {
                fatalError("UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
            }
        }
    }
    actions_.push_back(std::move(action));
    rebuild();
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
    if (style_ != AlertControllerStyle::alert) {
        fatalError("Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    }
    auto field = std::make_shared<TextField>();
    field->borderStyle = TextBorderStyle::roundedRect;
    field->font = Font::systemFont(13);
    // Runs after the default border and font are set, so the caller can override both, and before
    // the field joins the box.
    if (configure) configure(*field);
    fields_.push_back(std::move(field));
    rebuild();
}

void AlertController::loadView() {
    auto root = std::make_shared<ContainerView>("AlertControllerView");
    root->setFrame(Screen::bounds());
    root->setBackgroundColor(Color::white(0, 0.4));
    box_ = std::make_shared<ContainerView>("AlertContentView");
    box_->layer().setCornerRadius(13);
    root->addSubview(box_);
    // The controller owns the root view and the root view owns this closure, so a strong capture
    // would keep both alive for good.
    std::weak_ptr<Responder> weak = weak_from_this();
    root->onLayout = [weak] {
        auto self = std::static_pointer_cast<AlertController>(weak.lock());
        if (!self || !self->box_) return;
        View* view = self->viewIfLoaded();
        const Rect b = view->bounds();
        const bool sheet = self->style_ == AlertControllerStyle::actionSheet;
        const double width = sheet ? b.width() - 16 : 270;
        const double inner = width - 32;
        // A running offset from the top of the box. With a title 20 high, one field and two
        // buttons: the title is at 20, the field at 48, the offset reaches 100 and then 104 after
        // the extra 4, and the buttons at 104 and 148 make the box 192 high.
        double y = 20;
        auto place = [&](View& v, double height) {
            v.setFrame({16, y, inner, height});
            y += height + 8;
        };
        if (self->titleLabel_) place(*self->titleLabel_, self->titleLabel_->sizeThatFits({inner, 0}).height);
        if (self->messageLabel_) place(*self->messageLabel_, self->messageLabel_->sizeThatFits({inner, 0}).height);
        for (auto& f : self->fields_) place(*f, kAlertFieldHeight);
        y += 4;
        for (auto& [action, button] : self->buttons_) {
            // Buttons span the full box width and touch each other, unlike the texts and fields,
            // which are inset by 16 and followed by a gap of 8.
            button->setFrame({0, y, width, 44});
            y += 44;
        }
        const double height = y;
        const double x = (b.width() - width) / 2;
        // A sheet rests 8 points above the bottom safe area, while an alert is centred in the
        // view.
        double top = sheet ? b.height() - height - view->safeAreaInsets().bottom - 8 : (b.height() - height) / 2;
        // An alert with a text field stands in the room above the keyboard
        // (centred there, at least 8 points clear of it), as the system's
        // does, so that its buttons are not under the keys.
        if (!sheet && !self->fields_.empty() && Keyboard::isVisible()) {
            // Subtracting the view's own origin brings the keyboard's top edge into the view's
            // coordinates, in which the box is placed.
            const double keysTop = Keyboard::frame().minY() - view->convert(Point{0, 0}, nullptr).y;
            const double roomTop = view->safeAreaInsets().top;
            const double room = keysTop - roomTop;
            // Moves the box up only, never down from its usual centre. In a view 800 high, with
            // the box 192 high, the keys at 500 and a top inset of 50, the centre of the room
            // gives 50 + (450 - 192) / 2 = 179, which wins over 304.
            top = std::max(roomTop, std::min(top, roomTop + (room - height) / 2));
            // Staying clear of the keys matters more than the top inset. With the keys at 230 the
            // line above gives 50, and this one lowers it to 230 - 8 - 192 = 30. The box still
            // never starts above the view's top edge.
            top = std::max(0.0, std::min(top, keysTop - 8 - height));
        }
        self->box_->setFrame({x, top, width, height});
    };
    setView(root);
    // The keyboard coming or going moves the alert.
    std::weak_ptr<View> weakRoot = root;
    for (const auto& name : {Keyboard::willShowNotification, Keyboard::willHideNotification,
                             Keyboard::willChangeFrameNotification}) {
        // The block holds the view weakly, so being registered does not by itself keep a closed
        // alert's view alive. It only asks for layout; the closure above reads the keyboard's
        // state afresh.
        NotificationCenter::defaultCenter()->addObserver(root, name, nullptr, [weakRoot](const Notification&) {
            if (auto r = weakRoot.lock()) r->setNeedsLayout();
        });
    }
}

void AlertController::viewDidLoad() {
    ViewController::viewDidLoad();
    rebuild();
}

void AlertController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The first text field takes the keyboard as the alert appears, unless
    // one of its fields has it already.
    if (fields_.empty()) return;
    for (const auto& field : fields_) {
        if (field->isFirstResponder()) return;
    }
    fields_.front()->becomeFirstResponder();
}

void AlertController::traitCollectionDidChange(const TraitCollection& previous) {
    ViewController::traitCollectionDidChange(previous);
    // Labels and buttons get fixed colours when they are made, so a change of appearance shows
    // only once they are made again.
    rebuild();
}

namespace {
// One extension shared by all alert controllers. Returning a reference lets the setter below
// replace it in place.
AlertController::DisappearExtension& disappearExtension() {
    static AlertController::DisappearExtension extension;
    return extension;
}
}  // namespace

void AlertController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Works on a copy, so an extension that installs another one while it runs does not destroy
    // itself.
    if (auto extension = disappearExtension()) extension(*this, animated);
}

void AlertController::setDidDisappearExtension(DisappearExtension extension) {
    // Replaces the previous extension; an empty function removes it.
    disappearExtension() = std::move(extension);
}

void AlertController::rebuild() {
    // Without a box there is nothing to fill yet; viewDidLoad calls this again once loadView has
    // made it.
    if (!box_) return;
    // The fields stay where they are, so that the one being typed into
    // keeps the keyboard and its text through a change of appearance or of
    // the text size.
    for (auto& s : std::vector<std::shared_ptr<View>>(box_->subviews())) {
        // The loop runs over a copy of the subviews, since removing one changes the box's own
        // list.
        if (std::find(fields_.begin(), fields_.end(), s) == fields_.end()) s->removeFromSuperview();
    }
    titleLabel_.reset();
    messageLabel_.reset();
    buttons_.clear();
    const AlertLook look = alertLook(box_->traitCollection());
    box_->setBackgroundColor(look.box);
    if (alertTitle_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(alertTitle_);
        titleLabel_->setFont(Font::systemFont(17, FontWeight::semibold));
        titleLabel_->setTextColor(look.text);
        titleLabel_->setNumberOfLines(0);
        titleLabel_->textAlignment = TextAlignment::center;
        box_->addSubview(titleLabel_);
    }
    if (message_) {
        messageLabel_ = std::make_shared<Label>();
        messageLabel_->setText(message_);
        messageLabel_->setFont(Font::systemFont(13));
        messageLabel_->setTextColor(look.text);
        messageLabel_->setNumberOfLines(0);
        messageLabel_->textAlignment = TextAlignment::center;
        box_->addSubview(messageLabel_);
    }
    for (auto& f : fields_) {
        // Fields already in the box are not added again. They then come before the new labels in
        // the subview list, which does not affect their place: the layout closure goes through
        // titles, message, fields and buttons by itself.
        if (f->superview() != box_.get()) box_->addSubview(f);
    }
    // Cancel goes last in a sheet, as the platform shows it.
    std::vector<std::shared_ptr<AlertAction>> ordered = actions_;
    if (style_ == AlertControllerStyle::actionSheet) {
        // The partition is stable, so the other actions keep the order they were added in: Cancel,
        // Save, Delete becomes Save, Delete, Cancel. An alert keeps the added order as it is.
        std::stable_partition(ordered.begin(), ordered.end(),
                              [](auto& a) { return a->style() != AlertActionStyle::cancel; });
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    for (auto& action : ordered) {
        auto button = std::make_shared<Button>(ButtonType::system);
        button->setTitle(action->title());
        button->setEnabled(action->isEnabled());
        button->setTitleColor(action->style() == AlertActionStyle::destructive ? look.destructive : look.action);
        if (action->style() == AlertActionStyle::cancel || action == preferredAction)
            button->titleLabel().setFont(Font::systemFont(17, FontWeight::semibold));
        else
            button->titleLabel().setFont(Font::systemFont(17));
        // A plain pointer is enough here because actions_ owns the action, and nothing in this
        // class removes one from that list.
        const AlertAction* raw = action.get();
        button->addTarget(
            [weak, raw](Control&) {
                if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->performAction(*raw);
            },
            ControlEvent::touchUpInside);
        std::weak_ptr<Button> weakButton = button;
        // Each rebuild replaces the callback, so the action updates its newest button. The action
        // stores this closure itself, so capturing a shared pointer to the action would make it
        // own itself.
        action->onChange = [weakButton, raw] {
            if (auto b = weakButton.lock()) b->setEnabled(raw->isEnabled());
        };
        buttons_.emplace_back(raw, button);
        box_->addSubview(button);
    }
    // New views have no frames until the layout closure runs, so every rebuild must ask for
    // layout.
    if (viewIfLoaded()) viewIfLoaded()->setNeedsLayout();
}

// Answers null for an action that is not in this alert, and for any action before the view has
// loaded. The button is replaced by the next rebuild, so callers should not hold on to the
// pointer.
Button* AlertController::buttonFor(const AlertAction& action) const {
    for (auto& [a, b] : buttons_)
        if (a == &action) return b.get();
    return nullptr;
}

void AlertController::performAction(const AlertAction& action) {
    // The flag drops further taps from the first one until its handler has returned, so two quick
    // taps cannot run two handlers.
    if (acting_ || !action.isEnabled()) return;
    // Matches by address, which ignores an action from elsewhere and yields the shared pointer
    // needed below.
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](auto& a) { return a.get() == &action; });
    if (it == actions_.end()) return;
    acting_ = true;
    std::shared_ptr<AlertAction> keep = *it;
    // The completion holds the action and the controller strongly, so both outlive the dismissal
    // even when the presenter lets go of the alert.
    auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    // Dismiss first; the handler runs once the alert is gone.
    dismiss(true, [keep, self] {
        if (keep->handler()) keep->handler()(*keep);
        self->acting_ = false;
    });
    // A dismissal refused (a presentation or dismissal still running) leaves
    // the alert up and its buttons live: a later tap acts.
    if (!isBeingDismissed() && presentingViewController()) acting_ = false;
}

}  // namespace platform::ui
