#pragma once
// The developer-menu client and the item model every library builds its
// developer rows from.
//
//   menu.registerItems(secretmenu::AccessLevel::wrenlet, [] {
//       return std::vector{secretmenu::Item::action(
//           secretmenu::Item::Content::make("Reset"), true,
//           []() -> platform::Task<std::optional<secretmenu::Alert>> { co_return secretmenu::Alert::ok("Done"); })};
//   });
//
// The client type is its own key in the dependency container ("secretMenu"):
// the failing value in tests, the no-op value in previews; the setup sets the
// live one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "SecretMenu/ExploredValue.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/swiftui/AnyView.hpp"
#include "platform/uikit/AlertAction.hpp"

namespace platform::ui {
class AlertController;
class TextField;
}  // namespace platform::ui

namespace secretmenu {

/// Who sees a row: everybody who can open the menu, or staff.
enum class AccessLevel { regular, wrenlet };

/// A message box a row action asks the menu to show.
struct Alert {
    struct Action {
        using Handler = std::function<void(platform::ui::AlertController&)>;
        std::string title;
        platform::ui::AlertActionStyle style;
        Handler handler;

        /// "Cancel", cancel style, does nothing (one shared value).
        static const Action& cancel();
        /// "OK", default style, does nothing (one shared value).
        static const Action& ok();
    };
    /// One text field of the alert: configured by the closure, or as the
    /// system makes it.
    struct TextFieldConfig {
        using Configure = std::function<void(platform::ui::TextField&)>;
        static TextFieldConfig custom(Configure configure) { return TextFieldConfig{std::move(configure)}; }
        static TextFieldConfig standard() { return TextFieldConfig{}; }
        bool isCustom() const { return static_cast<bool>(configure); }
        Configure configure;
    };

    std::string title;
    std::optional<std::string> message;
    std::vector<Action> actions;
    std::vector<TextFieldConfig> textFields;
};

class Item;
using Items = std::vector<Item>;
using ItemsProvider = std::function<platform::Task<Items>()>;
using AlertResult = platform::Task<std::optional<Alert>>;

/// One row of the menu, one case per kind of row.
class Item {
public:
    /// What every row shows. Equal, and hashed alike, by `id` alone.
    struct Content {
        using TextProvider = std::function<std::string()>;
        using OptionalTextProvider = std::function<std::optional<std::string>()>;

        std::string id;
        TextProvider titleProvider;
        OptionalTextProvider emojiProvider;
        OptionalTextProvider subtitleProvider;

        /// A content with a fresh UUID id and fixed texts.
        static Content make(std::string title, std::optional<std::string> emoji = std::nullopt,
                            std::optional<std::string> subtitle = std::nullopt);
        /// The emoji, one space and the title; the title alone without emoji.
        std::string displayTitle() const;
        std::string title() const { return titleProvider ? titleProvider() : std::string(); }
        std::optional<std::string> subtitle() const { return subtitleProvider ? subtitleProvider() : std::nullopt; }

        friend bool operator==(const Content& a, const Content& b) { return a.id == b.id; }
    };

    struct Menu {
        Content content;
        ItemsProvider items;
    };
    struct Section {
        Content content;
        ItemsProvider items;
    };
    struct RadioGroup {
        Content content;
        std::vector<Content> itemsContent;
        std::function<std::string()> selectedItem;
        std::function<AlertResult(std::string)> onSelect;
    };
    struct Explored {
        Content content;
        ExploredValue value;
    };
    struct Action {
        Content content;
        bool isEnabled;
        std::function<AlertResult()> action;
    };
    struct Toggle {
        Content content;
        bool isEnabled;
        std::function<bool()> isToggled;
        std::function<AlertResult(bool)> onSelect;
    };
    struct Text {
        Content content;
    };
    struct SwiftUI {
        std::function<platform::swiftui::AnyView()> view;
    };
    using Case = std::variant<Menu, Section, RadioGroup, Explored, Action, Toggle, Text, SwiftUI>;

    Item(Case value);  // NOLINT(google-explicit-constructor)
    Item(const Item& other);
    Item(Item&& other) noexcept;
    Item& operator=(const Item& other);
    Item& operator=(Item&& other) noexcept;
    ~Item();

    static Item menu(Content content, ItemsProvider items);
    static Item section(Content content, ItemsProvider items);
    static Item radioGroup(Content content, std::vector<Content> itemsContent, std::function<std::string()> selected,
                           std::function<AlertResult(std::string)> onSelect);
    static Item explored(Content content, ExploredValue value);
    static Item action(Content content, bool isEnabled, std::function<AlertResult()> action);
    static Item toggle(Content content, bool isEnabled, std::function<bool()> isToggled,
                       std::function<AlertResult(bool)> onSelect);
    static Item text(Content content);
    static Item swiftUI(std::function<platform::swiftui::AnyView()> view);

    const Case& value() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }
    /// The row's content; none for a `swiftUI` row.
    const Content* content() const;

    /// The same item whose completed actions, switch changes and choices
    /// also call `hook`; `menu` and `section` rows wrap what they load, to
    /// any depth. Calls nothing itself.
    Item addingRefreshHook(std::function<void()> hook) const;

private:
    Case case_;
};

Items addingRefreshHook(const Items& items, const std::function<void()>& hook);

/// A request for one of the menu's built-in rows.
struct StandardItem {
    struct Id {
        AccessLevel accessLevel;
        std::string name;
        std::function<std::optional<std::string>()> id;
    };
    struct State {
        std::string name;
        /// Called each time the state explorer's page loads.
        std::function<ExploredValue()> object;
    };
    std::variant<Id, State> value;

    static StandardItem id(AccessLevel accessLevel, std::string name, std::function<std::optional<std::string>()> id) {
        return StandardItem{Id{accessLevel, std::move(name), std::move(id)}};
    }
    static StandardItem state(std::string name, std::function<ExploredValue()> object) {
        return StandardItem{State{std::move(name), std::move(object)}};
    }
};

/// A value that shows itself in the menu's value browser.
class SecretMenuExplorable {
public:
    virtual ~SecretMenuExplorable() = default;
    virtual Item secretMenuItem(const std::string& title) const = 0;
};

/// The developer-menu client.
struct SecretMenu {
    using Value = SecretMenu;
    /// How the live menu can be opened: `default_` adds the three- and
    /// four-finger long presses to the key window; `off` leaves only
    /// `present`, the floating button and embedding screens.
    enum class ActivationStrategy { default_, off };
    using RegisterItems = std::function<void(AccessLevel, std::function<Items()>)>;
    using RegisterStandardItems = std::function<void(std::function<std::vector<StandardItem>()>)>;

    SecretMenu() : SecretMenu(noop()) {}
    SecretMenu(RegisterItems registerItems, RegisterStandardItems registerStandardItems, std::function<void()> present,
               std::function<platform::swiftui::AnyView()> swiftUIView)
        : registerItems(std::move(registerItems)), registerStandardItems(std::move(registerStandardItems)),
          present(std::move(present)), swiftUIView(std::move(swiftUIView)) {}

    RegisterItems registerItems;
    RegisterStandardItems registerStandardItems;
    std::function<void()> present;
    std::function<platform::swiftui::AnyView()> swiftUIView;

    /// Every operation reports itself as not implemented.
    static const SecretMenu& testValue();
    /// Registrations and `present` do nothing; the view is an empty text.
    static const SecretMenu& previewValue() { return noop(); }
    static const SecretMenu& noop();
};

/// The name under which the container knows the client.
inline constexpr const char* secretMenuDependencyName = "secretMenu";

}  // namespace secretmenu

#include "SecretMenu/Explorable.hpp"  // IWYU pragma: export

template <>
struct std::hash<secretmenu::Item::Content> {
    std::size_t operator()(const secretmenu::Item::Content& content) const noexcept {
        return std::hash<std::string>{}(content.id);
    }
};
