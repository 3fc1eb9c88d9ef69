/*
 * Turns menu items into platform views, from the root page down to single rows. SecretMenuView
 * wraps the item lists in sections, ItemView picks the view for an item's kind, and menus and
 * sections draw their rows through ItemView again. Their rows live in an ItemViewModel kept in a
 * context slot under the item's id, filled by an asynchronous provider and announced through
 * objectWillChange. User input starts a task that awaits the item's callback, hops back to the
 * main actor and stores the returned alert in view state, which UIKitAlert then presents.
 */
#include "SecretMenu/Views.hpp"

#include <array>
#include <unordered_set>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/TextField.hpp"

namespace secretmenu {

using sw::AnyView;
using sw::Context;

// --- Models ------------------------------------------------------------------------

namespace {

// Holds the model only weakly while the provider runs, so a page that goes away during a slow load
// can free it; the result is then dropped at the second lock. The hop is repeated because the
// provider may resume somewhere other than the main actor.
platform::Task<void> loadItems(std::weak_ptr<ItemViewModel> weak) {
    co_await platform::MainActor::hop();
    ItemsProvider provider;
    {
        auto model = weak.lock();
        if (!model) co_return;
        // The provider is copied into this frame because a coroutine lambda reads its captures
        // from the lambda object, which has to outlive the wait even if the model does not. The
        // block releases the strong reference before that wait.
        provider = model->itemsProvider;
    }
    Items items = co_await provider();
    co_await platform::MainActor::hop();
    auto model = weak.lock();
    if (!model) co_return;
    model->items = std::move(items);
    model->isLoading = false;
    model->objectWillChange.send();
}

}  // namespace

// A call during a running load is dropped, not queued, so a refresh that arrives before the rows
// do causes no second run. The flag is raised before the signal so the next drawing shows the
// indicator. The model has to be owned by a shared_ptr, as in modelFor, or weak_from_this is empty
// and nothing loads.
void ItemViewModel::load() {
    if (isLoading) return;
    isLoading = true;
    objectWillChange.send();
    std::weak_ptr<ItemViewModel> weak = weak_from_this();
    static_cast<void>(platform::startTask([weak] { return loadItems(weak); }));
}

// Reads as true while the state holds an alert. Setting false clears the alert; setting true is
// ignored because there would be nothing to show. The extra check keeps a repeated false from
// writing the state again.
sw::Binding<bool> alertPresentationBinding(const sw::State<std::optional<Alert>>& alert) {
    return sw::Binding<bool>([alert] { return alert.get().has_value(); },
                             [alert](bool value) {
                                 if (!value && alert.get()) alert.set(std::nullopt);
                             });
}

// --- Alert bridge and indicator --------------------------------------------------------

namespace {

// Kept in a context slot from one drawing to the next. The alert controller is held weakly so this
// record doesn't prolong its life, and the flag covers the gap until the main queue presents it.
struct AlertCoordinator {
    std::shared_ptr<platform::ui::ViewController> viewController;
    std::weak_ptr<platform::ui::AlertController> alertController;
    bool presentationQueued = false;
};

}  // namespace

// The alert appears as a side effect; the returned view is the host's on every path. One alert may
// be drawn many times, so a controller is made only when there is an alert, the binding is true,
// none is up and none is queued.
std::shared_ptr<platform::ui::View> UIKitAlert::render(Context& ctx) const {
    auto coordinator = ctx.slot<AlertCoordinator>("coordinator", [] { return std::make_shared<AlertCoordinator>(); });
    if (!coordinator->viewController) coordinator->viewController = std::make_shared<platform::ui::ViewController>();
    auto host = coordinator->viewController;
    if (ctx.controller() && host->parent() != ctx.controller()) {
        ctx.controller()->addChild(host);
        host->didMove(ctx.controller());
    }
    auto view = host->view();

    if (!alert) {
        isPresented.set(false);
        return view;
    }
    if (!isPresented.get()) return view;
    // The alert presents from the nearest controller that presents (not
    // necessarily this host): the one made last, while it is up, is enough.
    if (auto shown = coordinator->alertController.lock(); shown && shown->presentingViewController()) return view;
    if (host->presentedViewController() || coordinator->presentationQueued) return view;

    auto controller = platform::ui::AlertController::make(alert->title, alert->message,
                                                          platform::ui::AlertControllerStyle::alert);
    for (const auto& field : alert->textFields) {
        if (field.isCustom()) {
            controller->addTextField([configure = field.configure](platform::ui::TextField& f) { configure(f); });
        } else {
            controller->addTextField();
        }
    }
    // Weak because the controller owns its actions and they own their handlers; a strong capture
    // would close a cycle and keep the controller alive after it is dismissed.
    std::weak_ptr<platform::ui::AlertController> weakController = controller;
    for (const auto& action : alert->actions) {
        // The handler runs before the binding goes false, so it can still read the controller's
        // text fields. An action without a handler just clears the alert.
        controller->addAction(platform::ui::AlertAction::make(
            action.title, action.style,
            [handler = action.handler, weakController, presented = isPresented](platform::ui::AlertAction&) {
                if (auto shown = weakController.lock(); shown && handler) handler(*shown);
                presented.set(false);
            }));
    }
    coordinator->alertController = controller;
    coordinator->presentationQueued = true;
    // Presenting waits for a later turn of the main queue, so it doesn't start in the middle of a
    // drawing. The closure holds the controller strongly because the coordinator's pointer is
    // weak. Once the flag falls, the checks on the presented controller take over as the guard.
    platform::DispatchQueue::main().async([host, controller, coordinator] {
        coordinator->presentationQueued = false;
        host->present(controller, true, {});
    });
    return view;
}

// The first closure makes the view and the second applies isAnimating to it, so the cast relies on
// the type made in the first. Hiding when stopped lets callers lay the indicator over their
// content permanently.
std::shared_ptr<platform::ui::View> ActivityIndicator::render(Context& ctx) const {
    return sw::UIViewRepresentable{[] {
                                       auto view = std::make_shared<platform::ui::ActivityIndicatorView>();
                                       view->setHidesWhenStopped(true);
                                       return std::static_pointer_cast<platform::ui::View>(view);
                                   },
                                   [animating = isAnimating](platform::ui::View& view) {
                                       auto& indicator = static_cast<platform::ui::ActivityIndicatorView&>(view);
                                       if (animating) {
                                           indicator.startAnimating();
                                       } else {
                                           indicator.stopAnimating();
                                       }
                                   }}
        .render(ctx);
}

// --- Button, radio group, switch ---------------------------------------------------------

namespace {

// The arguments are taken by value because a coroutine frame would keep only the references, which
// could outlive the closure that started it. The alert is stored before loading ends, and an empty
// result clears an earlier alert.
platform::Task<void> runButtonAction(std::function<AlertResult()> onTap, sw::State<std::optional<Alert>> alert,
                                     sw::State<bool> loading) {
    std::optional<Alert> result = co_await onTap();
    co_await platform::MainActor::hop();
    alert.set(std::move(result));
    loading.set(false);
}

platform::Task<void> runSelection(std::function<AlertResult(std::string)> onSelect, std::string id,
                                  sw::State<std::optional<Alert>> alert) {
    std::optional<Alert> result;
    try {
        result = co_await onSelect(std::move(id));
    } catch (...) {
        co_return;  // an error ends the selection without touching the alert
    }
    co_await platform::MainActor::hop();
    alert.set(std::move(result));
}

platform::Task<void> runToggle(std::function<AlertResult(bool)> onSelect, bool value,
                               sw::State<std::optional<Alert>> alert) {
    std::optional<Alert> result = co_await onSelect(value);
    co_await platform::MainActor::hop();
    alert.set(std::move(result));
}

AnyView withAlert(AnyView content, const sw::State<std::optional<Alert>>& alert) {
    return sw::Overlay{std::move(content), UIKitAlert{alert.get(), alertPresentationBinding(alert)}, true};
}

}  // namespace

// The tap closure reads loading at the moment of the tap, while Disabled shows it as of the last
// drawing. With isEnabled and loading both true the condition is false || true, so the button is
// off until runButtonAction clears the flag.
AnyView ButtonView::body(Context& ctx) const {
    auto alert = ctx.state<std::optional<Alert>>("alert", std::nullopt);
    auto loading = ctx.state<bool>("isLoading", false);
    auto tap = [onTap = onTap, alert, loading] {
        if (loading.get()) return;  // a second tap before the row is drawn again
        loading.set(true);
        static_cast<void>(platform::startTask([onTap, alert, loading] { return runButtonAction(onTap, alert, loading); }));
    };
    AnyView button = sw::Disabled{sw::Button{text, tap}, !isEnabled || loading.get()};
    return withAlert(sw::Overlay{button, ActivityIndicator{loading.get()}}, alert);
}

// The current id is read once, so one drawing judges its rows against the same value; an id that
// matches no entry gives no checkmark. Tapping the selected row still writes the binding, so in a
// radio group the callback runs again.
AnyView SelectionView::body(Context&) const {
    std::vector<AnyView> rows;
    std::vector<std::string> ids;
    const std::string current = selected.get();
    for (const auto& entry : content) {
        std::vector<AnyView> texts{sw::Text{entry.displayTitle(), sw::Font::body, sw::FontWeight::regular, true}};
        if (auto subtitle = entry.subtitle())
            texts.push_back(sw::Text{*subtitle, sw::Font::caption, sw::FontWeight::regular, true});
        std::vector<AnyView> line{sw::VStack{sw::HorizontalAlignment::leading, std::move(texts)}, sw::Spacer{}};
        if (entry.id == current) line.push_back(sw::Image{"checkmark", true});
        rows.push_back(sw::LabelButton{sw::HStack{std::move(line)}, [binding = selected, id = entry.id] {
                                           binding.set(id);
                                       }});
        ids.push_back(entry.id);
    }
    return sw::List{std::move(rows), std::move(ids)};
}

// The selection has no local copy: the binding reads through selected, and its setter only starts
// runSelection. The checkmark moves when a later drawing reads the changed value. The alert state
// belongs to this row, but its overlay sits on the destination page, where the choice is made.
AnyView RadioGroupView::body(Context& ctx) const {
    auto updater = ctx.environmentObject<ForceViewUpdater>();
    ctx.onReceive(updater->objectWillChange);
    auto alert = ctx.state<std::optional<Alert>>("alert", std::nullopt);
    auto active = ctx.state<bool>("navigationActive", false);
    // Entries are identified by id: the first of several with one id is kept.
    std::vector<Item::Content> entries;
    // insert reports false for an id already seen, so ids a, b, a give the entries a, b.
    // SelectionView hands the ids to the list as row identities.
    std::unordered_set<std::string> seen;
    for (const auto& entry : content)
        if (seen.insert(entry.id).second) entries.push_back(entry);
    sw::Binding<std::string> selection(selected, [onSelect = onSelect, alert](std::string id) {
        static_cast<void>(platform::startTask([onSelect, id, alert] { return runSelection(onSelect, id, alert); }));
    });
    auto destination = [entries, selection, alert, title = title] {
        return withAlert(sw::NavigationBar{SelectionView{entries, selection}, title}, alert);
    };
    return sw::NavigationLink{active.binding(), sw::Text{title}, destination};
}

AnyView TextView::body(Context&) const {
    std::vector<AnyView> lines{sw::Text{content.displayTitle()}};
    if (auto subtitle = content.subtitle())
        lines.push_back(sw::Text{*subtitle, sw::Font::body, sw::FontWeight::light});
    return sw::VStack{sw::HorizontalAlignment::leading, std::move(lines)};
}

// The setter only starts runToggle, so a callback that refuses the change leaves the switch at
// what isToggled reports on the next drawing.
AnyView ToggleView::body(Context& ctx) const {
    auto updater = ctx.environmentObject<ForceViewUpdater>();
    ctx.onReceive(updater->objectWillChange);
    auto alert = ctx.state<std::optional<Alert>>("alert", std::nullopt);
    sw::Binding<bool> binding(isToggled, [onSelect = onSelect, alert](bool value) {
        static_cast<void>(platform::startTask([onSelect, value, alert] { return runToggle(onSelect, value, alert); }));
    });
    return withAlert(sw::Disabled{sw::Toggle{text, binding}, !isEnabled}, alert);
}

// --- Sections, menus and their pages ------------------------------------------------------

AnyView SectionView::body(Context& ctx) const {
    // Two subscriptions with separate jobs: the updater makes the model load again, and the
    // model's signal redraws the section when loading starts or ends. Earlier rows stay visible
    // meanwhile, but disabled.
    auto updater = ctx.environmentObject<ForceViewUpdater>();
    ctx.onReceive(updater->objectWillChange, [model = viewModel] { Context::withAnimation([&] { model->load(); }); });
    ctx.onReceive(viewModel->objectWillChange);
    std::vector<AnyView> rows;
    for (const auto& item : viewModel->items) rows.push_back(ItemView{item});
    AnyView section = sw::Section{sw::Text{title, sw::Font::body, sw::FontWeight::bold}, std::move(rows)};
    return sw::Disabled{sw::Overlay{section, ActivityIndicator{viewModel->isLoading}}, viewModel->isLoading};
}

AnyView SearchBar::body(Context&) const {
    // The system's placeholder grey is too faint on the menu's dark rows.
    AnyView field = sw::TextField{"Search by title", text, false, false, platform::ui::Color::white(0.7, 1)};
    return sw::AccessibilityIdentifier{sw::Frame{field, 8, 8, 8, 8, std::nullopt, true, 8}, "secretMenu.searchBar"};
}

// Looks for the lowercased query anywhere in the lowercased title and keeps the order of the
// items: "END" becomes "end" and finds "Backend". Emoji and subtitle don't count. An empty query
// gives back the whole list, declarative rows included.
Items MenuView::filteredItems(const Items& items, const std::string& searchQuery) {
    if (searchQuery.empty()) return items;
    const std::string query = platform::lowercased(searchQuery);
    Items kept;
    for (const auto& item : items) {
        const Item::Content* content = item.content();
        if (!content) continue;  // declarative rows are hidden while searching
        if (platform::lowercased(content->title()).find(query) != std::string::npos) kept.push_back(item);
    }
    return kept;
}

namespace {

// The factory runs only when nothing is kept under this id, so the first load starts with the
// first drawing and later drawings get the same model. That model keeps the provider it was made
// with, even if another is passed later.
std::shared_ptr<ItemViewModel> modelFor(Context& ctx, const std::string& id, const ItemsProvider& provider) {
    return ctx.slot<ItemViewModel>("model:" + id, [&] {
        auto model = std::make_shared<ItemViewModel>(provider);
        model->load();
        return model;
    });
}

}  // namespace

// The row and its page share one model, so the row is disabled while its items load. A refresh
// reloads only an open page; a closed one catches up through the load in the opening binding.
AnyView MenuView::body(Context& ctx) const {
    auto updater = ctx.environmentObject<ForceViewUpdater>();
    auto model = modelFor(ctx, content.id, items);
    auto active = ctx.state<bool>("navigationActive", false);
    auto query = ctx.state<std::string>("searchQuery", "");
    ctx.onReceive(updater->objectWillChange, [active, model] {
        if (active.get()) Context::withAnimation([&] { model->load(); });
    });
    ctx.onReceive(model->objectWillChange);

    std::vector<AnyView> label{sw::Text{content.displayTitle()}};
    if (auto subtitle = content.subtitle()) label.push_back(sw::Text{*subtitle, sw::Font::caption});
    auto page = [model, query]() -> AnyView {
        // This is the size of the unfiltered list, so a search that leaves one row doesn't take
        // the search bar away. An empty list keeps the search bar too.
        if (model->items.size() == 1) return sw::VStack{sw::HorizontalAlignment::leading, {ItemView{model->items[0]}}};
        std::vector<AnyView> rows;
        for (const auto& item : filteredItems(model->items, query.get())) rows.push_back(ItemView{item});
        return sw::VStack{sw::HorizontalAlignment::center,
                          {sw::Frame{SearchBar{query.binding()}, 0, 16, 0, 16, 44.0}, sw::List{std::move(rows)}}};
    };
    // Each opening of the page loads its rows again, so a page opened later
    // shows the state of that moment; the rows loaded before stay until the
    // new list replaces them.
    sw::Binding<bool> opening([active] { return active.get(); },
                              [active, model](bool open) {
                                  // active has to be read before it is set, so that only the step
                                  // from closed to open loads.
                                  if (open && !active.get()) model->load();
                                  active.set(open);
                              });
    AnyView link =
        sw::NavigationLink{opening, sw::VStack{sw::HorizontalAlignment::leading, std::move(label)}, page};
    return sw::Disabled{sw::Overlay{link, ActivityIndicator{model->isLoading}}, model->isLoading};
}

namespace {

// Makes rows for one level; a child's own fields become rows only when its ExploredView is drawn.
// The ids are new on each call, so a caller that needs stable rows has to keep the result.
Items reflectedRows(const Mirror& mirror) {
    Items rows;
    rows.reserve(mirror.children.size());
    for (const auto& child : mirror.children) {
        Item::Content content{platform::UUID().uuidString(),
                              [label = child.label] { return label.value_or("NO_LABEL"); },
                              [] { return std::optional<std::string>(); },
                              [value = child.value] { return std::optional<std::string>(value.debugDescription()); }};
        rows.push_back(Item::explored(std::move(content), child.value));
    }
    return rows;
}

}  // namespace

AnyView ExploredView::body(Context& ctx) const {
    // The row is worked out once per item (its id): the explorable item or
    // the reflected children keep their ids, so an open page keeps its rows
    // and shows the values as they were when the row was first built.
    struct Shown {
        std::optional<Item> item;
    };
    // The value's own item comes first, then a page of fields for a structure or class, else
    // nothing. The empty outcome is kept as well, which is why Shown wraps an optional, and leads
    // to a TextView.
    auto shown = ctx.slot<Shown>("explored:" + content.id, [&] {
        auto made = std::make_shared<Shown>();
        if ((made->item = value.secretMenuItem(content.displayTitle()))) return made;
        Mirror mirror = value.mirror();
        if (mirror.displayStyle != DisplayStyle::structure && mirror.displayStyle != DisplayStyle::classObject)
            return made;
        Item::Content menuContent{platform::UUID().uuidString(), content.titleProvider, content.emojiProvider,
                                  [] { return std::optional<std::string>(); }};
        made->item = Item::menu(std::move(menuContent), [rows = reflectedRows(mirror)]() -> platform::Task<Items> {
            co_await platform::MainActor::hop();
            co_return rows;
        });
        return made;
    });
    if (shown->item) return ItemView{*shown->item};
    return TextView{content};
}

// The branch is chosen at compile time per variant kind. A section gets its model here, in this
// row's context, while MenuView makes its own. The last branch covers declarative rows and gives
// an empty view when there is no view function.
AnyView ItemView::body(Context& ctx) const {
    return std::visit(
        [&](const auto& value) -> AnyView {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Item::Menu>) {
                return MenuView{value.content, value.items};
            } else if constexpr (std::is_same_v<T, Item::Section>) {
                return SectionView{value.content.displayTitle(), modelFor(ctx, value.content.id, value.items)};
            } else if constexpr (std::is_same_v<T, Item::RadioGroup>) {
                return RadioGroupView{value.content.displayTitle(), value.itemsContent, value.selectedItem,
                                      value.onSelect};
            } else if constexpr (std::is_same_v<T, Item::Explored>) {
                return ExploredView{value.value, value.content};
            } else if constexpr (std::is_same_v<T, Item::Action>) {
                return ButtonView{value.content.displayTitle(), value.isEnabled, value.action};
            } else if constexpr (std::is_same_v<T, Item::Toggle>) {
                return ToggleView{value.content.displayTitle(), value.isEnabled, value.isToggled, value.onSelect};
            } else if constexpr (std::is_same_v<T, Item::Text>) {
                return TextView{value.content};
            } else {
                return value.view ? value.view() : AnyView();
            }
        },
        item.value());
}

// --- Root ---------------------------------------------------------------------------------------

namespace {

// Wraps a ready list as a section whose provider returns a copy on each load. A refresh thus gives
// items with the same ids, and the models kept under those ids stay in use.
Item rootSection(const std::string& id, std::string title, Items items) {
    Item::Content content{id, [title = std::move(title)] { return title; }, [] { return std::optional<std::string>(); },
                          [] { return std::optional<std::string>(); }};
    return Item::section(std::move(content), [items = std::move(items)]() -> platform::Task<Items> {
        co_await platform::MainActor::hop();
        co_return items;
    });
}

}  // namespace

// Universal is present even with no items, Wrenlet only when it has some. The index into ids is
// fixed per section: without a pinned item Universal still uses index 1, so a section that comes
// or goes doesn't change the identity of the others.
AnyView SecretMenuView::body(Context& ctx) const {
    // The entries' ids stay with this page, so its sections keep their rows
    // from one drawing to the next.
    auto ids = ctx.slot<std::array<std::string, 3>>("ids", [] {
        return std::make_shared<std::array<std::string, 3>>(std::array<std::string, 3>{
            platform::UUID().uuidString(), platform::UUID().uuidString(), platform::UUID().uuidString()});
    });
    std::vector<AnyView> entries;
    if (pinItem) entries.push_back(ItemView{rootSection((*ids)[0], "", Items{*pinItem})});
    entries.push_back(ItemView{rootSection((*ids)[1], "Universal", universalItems)});
    if (!wrenletItems.empty()) entries.push_back(ItemView{rootSection((*ids)[2], "Wrenlet", wrenletItems)});
    sw::NavigationBar bar{sw::List{std::move(entries)}, title, std::string("Cancel"), dismiss};
    bar.trailingIdentifier = std::string(closeButtonIdentifier);
    AnyView page = std::move(bar);
    return sw::NavigationStack{page, platform::system::isOperatingSystemAtLeast(16)};
}

}  // namespace secretmenu
