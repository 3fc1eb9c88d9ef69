/*
 * Turns declarative view values into live UI objects. A typical render() fetches its objects from
 * the context's slots, making them on the first pass and reusing them later, then writes the
 * current values into them and hands its children to setChildren(). Events travel back through
 * actions and bindings, which long-lived handlers read from a small holder refilled on each
 * render. Navigation follows the same pattern: active links collect their pages in a scope, and
 * the enclosing stack compares that list with the controllers it shows. The hosting controller
 * starts the cycle and installs each result.
 */
#include "platform/swiftui/Views.hpp"

#include "Layout.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"

namespace platform::swiftui {

using detail::Box;

/// The pages that active navigation links asked for, in push order.
class NavigationScope {
public:
    std::vector<std::shared_ptr<ui::ViewController>> pages;
};

namespace {

// Gives each child its own path. With an id, a child keeps its path when rows are reordered;
// without one, or beyond the end of ids, its position counts. The "id:" prefix keeps an id of 0
// apart from position 0. Null views stay in the result so that indexes still match the children.
std::vector<std::shared_ptr<ui::View>> renderChildren(Context& ctx, const std::vector<AnyView>& children,
                                                      const std::vector<std::string>& ids = {}) {
    std::vector<std::shared_ptr<ui::View>> views;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Context inner = ctx.child(i < ids.size() ? "id:" + ids[i] : std::to_string(i));
        views.push_back(children[i].render(inner));
    }
    return views;
}

// An explicit bold or light weight wins over the style; only regular lets a headline become
// semibold. Caption is 12 points, the rest 17.
ui::Font fontFor(Font font, FontWeight weight) {
    double size = font == Font::caption ? 12 : 17;
    switch (weight) {
        case FontWeight::bold: return ui::Font::systemFont(size, ui::FontWeight::bold);
        case FontWeight::light: return ui::Font::systemFont(size, ui::FontWeight::light);
        case FontWeight::regular: break;
    }
    return ui::Font::systemFont(size, font == Font::headline ? ui::FontWeight::semibold : ui::FontWeight::regular);
}

}  // namespace

std::shared_ptr<ui::View> Text::render(Context& ctx) const {
    auto label = ctx.slot<ui::Label>("label", [] { return std::make_shared<ui::Label>(); });
    label->setNumberOfLines(0);
    label->setText(text);
    label->setFont(fontFor(font, weight));
    // A plain text takes the label colour of the page's appearance.
    label->setTextColor(accentColor ? std::optional(ui::Color::systemTint()) : std::nullopt);
    return label;
}

std::shared_ptr<ui::View> Button::render(Context& ctx) const {
    // The handler is attached once, when the button is made, and captures this holder rather than
    // the action. Later renders replace only the action inside, so handlers do not pile up and a
    // tap runs the latest one.
    struct Target {
        std::function<void()> action;
    };
    auto target = ctx.slot<Target>("target", [] { return std::make_shared<Target>(); });
    auto button = ctx.slot<detail::RowButton>("button", [target] {
        auto made = std::make_shared<detail::RowButton>();
        made->addTarget(
            [target](ui::Control&) {
                if (target->action) target->action();
            },
            ui::ControlEvent::touchUpInside);
        return made;
    });
    target->action = action;
    button->setTitle(title);
    button->setEnabled(ctx.isEnabled());
    return button;
}

std::shared_ptr<ui::View> LabelButton::render(Context& ctx) const {
    auto row = ctx.slot<detail::RowControl>("row", [] { return std::make_shared<detail::RowControl>(); });
    Context inner = ctx.child("label");
    auto content = label.render(inner);
    // The content could otherwise take the touches itself and the row would miss the tap.
    if (content) content->setUserInteractionEnabled(false);
    detail::setChildren(*row, {content});
    row->onTap = action;
    row->setEnabled(ctx.isEnabled());
    return row;
}

std::shared_ptr<ui::View> Toggle::render(Context& ctx) const {
    struct Target {
        std::optional<Binding<bool>> binding;
    };
    auto target = ctx.slot<Target>("target", [] { return std::make_shared<Target>(); });
    auto box = ctx.slot<Box>("box", [] { return std::make_shared<Box>(Box::Kind::horizontal); });
    auto text = ctx.slot<ui::Label>("label", [] { return std::make_shared<ui::Label>(); });
    auto spacer = ctx.slot<detail::SpacerView>("spacer", [] { return std::make_shared<detail::SpacerView>(); });
    // This handler too is attached once and looks in the holder at the time of the event, so it
    // writes through the binding of the latest render.
    auto control = ctx.slot<ui::Switch>("switch", [target] {
        auto made = std::make_shared<ui::Switch>();
        made->addTarget(
            [target](ui::Control& c) {
                if (target->binding) target->binding->set(static_cast<ui::Switch&>(c).isOn());
            },
            ui::ControlEvent::valueChanged);
        return made;
    });
    target->binding = isOn;
    text->setText(label);
    // Clears a colour that an enclosing ForegroundColor may have set on this kept label in an
    // earlier render.
    text->setTextColor(std::nullopt);
    control->setOn(isOn.get());
    control->setEnabled(ctx.isEnabled());
    control->setAccessibilityLabel(label);
    // Only the first label becomes the identifier; a later change of label leaves it alone, as it
    // does one set elsewhere.
    if (control->accessibilityIdentifier().empty()) control->setAccessibilityIdentifier(label);
    detail::setChildren(*box, {text, spacer, control});
    // A list row's insets on both sides, as the platform's toggle rows have.
    auto row = ctx.slot<Box>("row", [] {
        auto made = std::make_shared<Box>(Box::Kind::frame);
        made->left = made->right = 16;
        return made;
    });
    detail::setChildren(*row, {box});
    return row;
}

std::shared_ptr<ui::View> TextField::render(Context& ctx) const {
    struct Target {
        std::optional<Binding<std::string>> binding;
    };
    auto target = ctx.slot<Target>("target", [] { return std::make_shared<Target>(); });
    auto field = ctx.slot<ui::TextField>("field", [target] {
        auto made = std::make_shared<ui::TextField>();
        made->addTarget(
            [target](ui::Control& c) {
                if (target->binding) target->binding->set(static_cast<ui::TextField&>(c).text());
            },
            ui::ControlEvent::editingChanged);
        return made;
    });
    target->binding = text;
    if (placeholderColor) {
        ui::TextAttributes prompt;
        prompt.foregroundColor = *placeholderColor;
        field->setAttributedPlaceholder(ui::AttributedString(placeholder, prompt));
    } else {
        field->setPlaceholder(placeholder);
    }
    // While the user types, the edit has already reached the binding and both texts match.
    // Skipping the assignment then leaves the field's editing state, such as the cursor, alone.
    if (field->text() != text.get()) field->setText(text.get());
    field->traits.autocapitalizationType =
        autocapitalization ? ui::AutocapitalizationType::sentences : ui::AutocapitalizationType::none;
    field->traits.autocorrectionType = autocorrection ? ui::AutocorrectionType::defaultType : ui::AutocorrectionType::no;
    field->setEnabled(ctx.isEnabled());
    return field;
}

std::shared_ptr<ui::View> Image::render(Context& ctx) const {
    auto view = ctx.slot<ui::ImageView>("image", [] { return std::make_shared<ui::ImageView>(); });
    view->setImage(ui::Image::systemNamed(systemName));
    view->setAccessibilityLabel(systemName);
    view->setTintColor(accentColor ? std::optional(ui::Color::systemTint()) : std::nullopt);
    return view;
}

std::shared_ptr<ui::View> Spacer::render(Context& ctx) const {
    return ctx.slot<detail::SpacerView>("spacer", [] { return std::make_shared<detail::SpacerView>(); });
}

std::shared_ptr<ui::View> VStack::render(Context& ctx) const {
    auto box = ctx.slot<Box>("box", [] { return std::make_shared<Box>(Box::Kind::vertical); });
    box->leading = alignment == HorizontalAlignment::leading;
    detail::setChildren(*box, renderChildren(ctx, children));
    return box;
}

std::shared_ptr<ui::View> HStack::render(Context& ctx) const {
    auto box = ctx.slot<Box>("box", [] { return std::make_shared<Box>(Box::Kind::horizontal); });
    detail::setChildren(*box, renderChildren(ctx, children));
    return box;
}

std::shared_ptr<ui::View> List::render(Context& ctx) const {
    auto list = ctx.slot<detail::ListView>("list", [] { return std::make_shared<detail::ListView>(); });
    std::vector<std::shared_ptr<ui::View>> cells;
    auto views = renderChildren(ctx, rows, ids);
    for (std::size_t i = 0; i < views.size(); ++i) {
        // An absent row is skipped without shifting i, so the ids still belong to their rows.
        if (!views[i]) continue;
        // Controls and sections fill their cell; other content gets the row's insets.
        if (dynamic_cast<detail::RowControl*>(views[i].get()) || dynamic_cast<Box*>(views[i].get())) {
            cells.push_back(views[i]);
            continue;
        }
        // The cell has its own path component, such as cella for id a, next to the row's id:a.
        // Being kept, it goes on holding the same row view, and setChildren() then has nothing to
        // do.
        Context cellCtx = ctx.child("cell" + (i < ids.size() ? ids[i] : std::to_string(i)));
        auto cell = cellCtx.slot<Box>("cell", [] {
            auto made = std::make_shared<Box>(Box::Kind::frame);
            made->top = made->bottom = 11;
            made->left = made->right = 16;
            return made;
        });
        detail::setChildren(*cell, {views[i]});
        cells.push_back(cell);
    }
    detail::setChildren(*list->stack, cells);
    list->setNeedsLayout();
    return list;
}

std::shared_ptr<ui::View> Section::render(Context& ctx) const {
    // Being a Box, a section is put into a List without a cell around it, so its own insets are
    // not added to a second set.
    auto box = ctx.slot<Box>("section", [] {
        auto made = std::make_shared<Box>(Box::Kind::vertical);
        made->spacing = 0;
        return made;
    });
    std::vector<std::shared_ptr<ui::View>> views;
    Context headerCtx = ctx.child("header");
    if (auto headerView = header.render(headerCtx)) {
        auto frame = ctx.slot<Box>("headerFrame", [] {
            auto made = std::make_shared<Box>(Box::Kind::frame);
            made->top = 16;
            made->bottom = 6;
            made->left = made->right = 16;
            return made;
        });
        detail::setChildren(*frame, {headerView});
        views.push_back(frame);
    }
    Context rowsCtx = ctx.child("rows");
    for (auto& row : renderChildren(rowsCtx, rows)) {
        if (!row) continue;
        if (dynamic_cast<detail::RowControl*>(row.get()) || dynamic_cast<Box*>(row.get())) {
            views.push_back(row);
            continue;
        }
        auto cell = std::make_shared<Box>(Box::Kind::frame);
        cell->top = cell->bottom = 11;
        cell->left = cell->right = 16;
        detail::setChildren(*cell, {row});
        views.push_back(cell);
    }
    detail::setChildren(*box, views);
    return box;
}

std::shared_ptr<ui::View> NavigationLink::render(Context& ctx) const {
    // A tap only sets the binding. The page is asked for when a later render finds it true.
    LabelButton row{label, [binding = isActive] { binding.set(true); }};
    auto view = row.render(ctx);
    if (isActive.get() && ctx.navigation()) {
        auto page = ctx.slot<detail::PageController>("page", [] { return std::make_shared<detail::PageController>(); });
        // A pop by the user must reach the binding, or the next render would ask for the page
        // again.
        page->onPopped = [binding = isActive] { binding.set(false); };
        page->loadViewIfNeeded();
        // Added before the destination is rendered: links inside it add to the same scope, so
        // their pages come after this one. A page A with an active link to B gives A, B.
        ctx.navigation()->pages.push_back(page);
        // The page becomes the controller for the destination, so a title or bar button set there
        // lands on the page's own navigation item.
        Context inner = ctx.child("destination").withController(page.get());
        // The PresentationMode handed down carries a closure that clears the same binding, so the
        // destination can close itself.
        inner = inner.disabled(false).withEnvironmentObject(
            std::make_shared<PresentationMode>(PresentationMode{[binding = isActive] { binding.set(false); }}));
        page->setContent(destination().render(inner));
    }
    return view;
}

std::shared_ptr<ui::View> NavigationStack::render(Context& ctx) const {
    auto rootPage = ctx.slot<detail::PageController>("root", [] { return std::make_shared<detail::PageController>(); });
    auto navigation = ctx.slot<ui::NavigationController>(
        "navigation", [rootPage] { return std::make_shared<ui::NavigationController>(rootPage); });
    // Done once: the parent check skips it on later renders. didMove follows addChild, the order
    // that controller containment expects.
    if (ctx.controller() && navigation->parent() != ctx.controller()) {
        ctx.controller()->addChild(navigation);
        navigation->didMove(ctx.controller());
    }
    rootPage->loadViewIfNeeded();
    // Lives only for this render. Links reach it by pointer through the context, so its pages are
    // read before this method returns.
    NavigationScope scope;
    Context inner = ctx.child(stack ? "stack" : "view").withController(rootPage.get()).withNavigation(&scope);
    rootPage->setContent(root.render(inner));

    std::vector<std::shared_ptr<ui::ViewController>> wanted{rootPage};
    wanted.insert(wanted.end(), scope.pages.begin(), scope.pages.end());
    const auto& current = navigation->viewControllers();
    // Only simple steps are animated. From root, A to root, A, B is a push; from root, A, B to
    // root is a pop; from root, A to root, B is a replacement without animation. If the user
    // already went back, the lists match and nothing happens.
    if (wanted != current) {
        // The size test comes first and keeps std::equal from reading past the end of the shorter
        // list.
        bool pushOne = wanted.size() == current.size() + 1 && std::equal(current.begin(), current.end(), wanted.begin());
        bool popOnly = wanted.size() < current.size() && std::equal(wanted.begin(), wanted.end(), current.begin());
        if (pushOne) {
            navigation->pushViewController(wanted.back(), true);
        } else if (popOnly) {
            navigation->popToViewController(wanted.back().get(), true);
        } else {
            navigation->setViewControllers(wanted, false);
        }
    }
    return navigation->view();
}

std::shared_ptr<ui::View> UIViewRepresentable::render(Context& ctx) const {
    // make runs when the slot is empty, while update, if set, runs on each render, the first
    // included.
    auto view = ctx.slot<ui::View>("representable", [this] { return make(); });
    if (update) update(*view);
    return view;
}

std::shared_ptr<ui::View> UIViewControllerRepresentable::render(Context& ctx) const {
    auto controller = ctx.slot<ui::ViewController>("controller", [&] { return make(ctx); });
    // The made controller joins the enclosing one before its view is returned, and only if that is
    // not its parent yet.
    if (ctx.controller() && controller->parent() != ctx.controller()) {
        ctx.controller()->addChild(controller);
        controller->didMove(ctx.controller());
    }
    if (update) update(*controller);
    return controller->view();
}

std::shared_ptr<ui::View> Disabled::render(Context& ctx) const {
    Context inner = ctx.disabled(disabled);
    return content.render(inner);
}

std::shared_ptr<ui::View> Overlay::render(Context& ctx) const {
    auto box = ctx.slot<Box>("overlay", [] { return std::make_shared<Box>(Box::Kind::overlay); });
    Context contentCtx = ctx.child("content");
    Context overCtx = ctx.child("over");
    auto main = content.render(contentCtx);
    auto other = over.render(overCtx);
    // Subviews are drawn in order, so what lies behind comes first and moves the content to index
    // 1, the one the box sizes itself by. If it renders to nothing, the content is at 0 as usual.
    if (behind && other) {
        box->behind = 1;
        detail::setChildren(*box, {other, main});
    } else {
        box->behind = 0;
        detail::setChildren(*box, {main, other});
    }
    return box;
}

std::shared_ptr<ui::View> Frame::render(Context& ctx) const {
    auto box = ctx.slot<Box>("frame", [] { return std::make_shared<Box>(Box::Kind::frame); });
    box->top = top;
    box->left = leading;
    box->bottom = bottom;
    box->right = trailing;
    box->height = height;
    box->width = width;
    box->grayFill = grayBackground.value_or(false);
    // applyGrayFill() does nothing when the flag is off, so a fill from an earlier render is
    // removed here.
    if (box->grayFill) box->applyGrayFill();
    else box->setBackgroundColor(std::nullopt);
    box->layer().setCornerRadius(cornerRadius);
    Context inner = ctx.child("content");
    detail::setChildren(*box, {content.render(inner)});
    return box;
}

std::shared_ptr<ui::View> ForegroundColor::render(Context& ctx) const {
    // The content comes first, because rendering a Text or an Image sets its own colour again and
    // would undo this one.
    auto view = content.render(ctx);
    // Texts and images of the whole subtree take the colour.
    std::vector<ui::View*> pending{view.get()};
    while (!pending.empty()) {
        ui::View* current = pending.back();
        pending.pop_back();
        if (!current) continue;
        if (auto* label = dynamic_cast<ui::Label*>(current)) label->setTextColor(color);
        if (auto* image = dynamic_cast<ui::ImageView*>(current)) image->setTintColor(color);
        for (const auto& sub : current->subviews()) pending.push_back(sub.get());
    }
    return view;
}

std::shared_ptr<ui::View> OnReceive::render(Context& ctx) const {
    // Registered on each render, because the host empties its receiver list when one starts; a
    // publisher that no view names any more loses its subscription.
    if (publisher) ctx.onReceive(*publisher, action);
    return content.render(ctx);
}

namespace {

/// The bar button kept in the slot `key`: made once with `title`, it runs the
/// action of the latest render.
std::shared_ptr<ui::BarButtonItem> barButton(Context& ctx, const std::string& key, const std::string& title,
                                             std::function<void()> action) {
    struct Target {
        std::function<void()> action;
    };
    auto target = ctx.slot<Target>(key, [] { return std::make_shared<Target>(); });
    target->action = std::move(action);
    return ctx.slot<ui::BarButtonItem>(key + "Item", [&] {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::plain, [target] {
            if (target->action) target->action();
        });
    });
}

}  // namespace

std::shared_ptr<ui::View> NavigationBar::render(Context& ctx) const {
    if (auto* controller = ctx.controller()) {
        // The item's setters run only on a difference, so a render that changes nothing leaves the
        // bar alone.
        auto& item = controller->navigationItem();
        if (item.title() != title) item.setTitle(title);
        if (trailingTitle) {
            auto button = barButton(ctx, "trailing", *trailingTitle, trailingAction);
            if (trailingIdentifier) button->setAccessibilityIdentifier(*trailingIdentifier);
            if (item.rightBarButtonItem() != button) item.setRightBarButtonItem(button);
        }
        if (leadingTitle) {
            auto button = barButton(ctx, "leading", *leadingTitle, leadingAction);
            button->setEnabled(ctx.isEnabled());
            if (item.leftBarButtonItem() != button) item.setLeftBarButtonItem(button);
        }
        if (item.hidesBackButton() != hidesBackButton) item.setHidesBackButton(hidesBackButton);
    }
    // Rendered last with the same controller, so a NavigationBar deeper in the content overrides
    // the title set above.
    return content.render(ctx);
}

namespace {

/// A fill box that reports each move into a window.
class AppearanceBox final : public Box {
public:
    AppearanceBox() : Box(Box::Kind::fill) {}
    std::function<void()> onAppear;
    void didMoveToWindow() override {
        // The call also comes on leaving a window, when window() is null.
        if (window() && onAppear) onAppear();
    }
};

}  // namespace

std::shared_ptr<ui::View> OnAppear::render(Context& ctx) const {
    auto box = ctx.slot<AppearanceBox>("onAppear", [] { return std::make_shared<AppearanceBox>(); });
    // Set before a new box is returned to be placed in a window, so the first appearance already
    // finds it.
    box->onAppear = action;
    Context inner = ctx.child("content");
    auto view = content.render(inner);
    detail::setChildren(*box, {view});
    return box;
}

std::shared_ptr<ui::View> AccessibilityIdentifier::render(Context& ctx) const {
    auto view = content.render(ctx);
    if (view) view->setAccessibilityIdentifier(identifier);
    return view;
}

HostingController::HostingController(AnyView rootView) : rootView_(std::move(rootView)) {}

// The hosted content on the system's background, as a page's.
void HostingController::loadView() {
    auto root = std::make_shared<detail::PageView>();
    // The hosted content covers the whole root; the PageView of a page inside it keeps to the safe
    // area by itself.
    root->safeArea = false;
    setView(root);
}

void HostingController::viewDidLoad() {
    // The closure holds its own copy of the root view. The host must be owned by a shared_ptr,
    // because render() calls shared_from_this().
    host_ = std::make_shared<Host>([root = rootView_](Context& ctx) { return root.render(ctx); }, this);
    // Installed before the first render, which runs at once and delivers its view through it. A
    // null view empties the root.
    host_->onRendered = [this](const std::shared_ptr<ui::View>& rendered) {
        detail::setChildren(*view(), {rendered});
        view()->setNeedsLayout();
    };
    host_->render();
}

}  // namespace platform::swiftui
