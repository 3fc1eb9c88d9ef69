#pragma once
// The developer menu's pages and rows, drawn with the declarative layer:
// the row of every item kind, the pages that menus open with their search,
// the alert bridge, the activity indicator and the root page.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"
#include "platform/swiftui/AnyView.hpp"

namespace secretmenu {

namespace sw = platform::swiftui;

/// The menu's forced refresh: a `send` on `objectWillChange` makes every
/// open page reload its rows and re-read its switches and choice lists.
class ForceViewUpdater final : public sw::ObservableObject {};

/// The rows of one page or section, loaded from a `menu` or `section` provider.
class ItemViewModel : public sw::ObservableObject, public std::enable_shared_from_this<ItemViewModel> {
public:
    explicit ItemViewModel(ItemsProvider itemsProvider) : itemsProvider(std::move(itemsProvider)) {}
    /// Starts a load unless one runs; the list replaces `items` on main.
    void load();

    Items items;
    bool isLoading = false;
    const ItemsProvider itemsProvider;
};

/// Reads true while an alert is stored; writing false removes it.
sw::Binding<bool> alertPresentationBinding(const sw::State<std::optional<Alert>>& alert);

/// Shows a stored alert as an alert controller, from a plain controller
/// placed behind the row.
struct UIKitAlert {
    std::optional<Alert> alert;
    sw::Binding<bool> isPresented;
    std::shared_ptr<platform::ui::View> render(sw::Context& ctx) const;
};

struct ActivityIndicator {
    bool isAnimating;
    std::shared_ptr<platform::ui::View> render(sw::Context& ctx) const;
};

struct ButtonView {
    std::string text;
    bool isEnabled;
    std::function<AlertResult()> onTap;
    sw::AnyView body(sw::Context& ctx) const;
};

struct RadioGroupView {
    std::string title;
    std::vector<Item::Content> content;
    std::function<std::string()> selected;
    std::function<AlertResult(std::string)> onSelect;
    sw::AnyView body(sw::Context& ctx) const;
};

struct SelectionView {
    std::vector<Item::Content> content;
    sw::Binding<std::string> selected;
    sw::AnyView body(sw::Context& ctx) const;
};

struct SectionView {
    std::string title;
    std::shared_ptr<ItemViewModel> viewModel;
    sw::AnyView body(sw::Context& ctx) const;
};

struct TextView {
    Item::Content content;
    sw::AnyView body(sw::Context& ctx) const;
};

struct ToggleView {
    std::string text;
    bool isEnabled;
    std::function<bool()> isToggled;
    std::function<AlertResult(bool)> onSelect;
    sw::AnyView body(sw::Context& ctx) const;
};

struct SearchBar {
    sw::Binding<std::string> text;
    sw::AnyView body(sw::Context& ctx) const;
};

/// The row of a `menu` item: a link to the page of its rows. The rows load
/// when the row is first drawn (the row is disabled until they arrive),
/// again at each opening of the page, and on a forced refresh while it is open.
struct MenuView {
    Item::Content content;
    ItemsProvider items;
    sw::AnyView body(sw::Context& ctx) const;

    /// The rows a page shows for a query: all of them while it is empty,
    /// otherwise the non-declarative rows whose title (without emoji)
    /// contains the query, both lower-cased.
    static Items filteredItems(const Items& items, const std::string& searchQuery);
};

/// The row of an `explored` item: the value's own item when it is
/// explorable; a page of its fields when it is a record or an object (each
/// field an `explored` row again, titled with its label or "NO_LABEL" and
/// subtitled with its debugging description); a text row otherwise.
struct ExploredView {
    ExploredValue value;
    Item::Content content;
    sw::AnyView body(sw::Context& ctx) const;
};

/// The row of one item, chosen by its kind.
struct ItemView {
    Item item;
    sw::AnyView body(sw::Context& ctx) const;
};

/// The root page: the pinned row, "Universal" and "Wrenlet" sections under
/// the title, with "Cancel".
struct SecretMenuView {
    /// The accessibility identifier of the "Cancel" button that closes the menu.
    static constexpr std::string_view closeButtonIdentifier = "SecretMenuCloseButton";

    std::function<void()> dismiss;
    std::optional<Item> pinItem;
    Items universalItems;
    Items wrenletItems;
    std::string title;
    sw::AnyView body(sw::Context& ctx) const;
};

}  // namespace secretmenu
