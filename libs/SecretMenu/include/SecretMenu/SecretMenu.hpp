#pragma once
// The developer-menu client: a value of callables in the style of every
// in-house library. The libraries receive it at construction and hand it to
// their item registration. The item, alert and access-level vocabulary below
// is what item providers answer; the menu's screens read it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace secretmenu {

/// Who may see an item: everyone with the menu, or staff devices only.
enum class AccessLevel { regular, wrenlet };

/// An alert an item answers after it was selected.
struct Alert {
    struct Action {
        enum class Style { defaultStyle, cancel, destructive };
        std::string title;
        Style style = Style::defaultStyle;
        std::function<void()> handler;  // may be empty

        /// The shared "OK" action: default style, does nothing.
        static Action ok() { return Action{"OK", Style::defaultStyle, nullptr}; }
    };
    struct TextField {
        std::string placeholder;
        std::string text;
    };
    std::string title;
    std::optional<std::string> message;
    std::vector<Action> actions;
    std::vector<TextField> textFields;
};

struct Item {
    enum class Kind { menu, toggle };
    struct Content {
        std::string id;
        std::function<std::string()> titleProvider;
        std::function<std::optional<std::string>()> emojiProvider;
        std::function<std::optional<std::string>()> subtitleProvider;
    };
    using ChildrenCompletion = std::function<void(std::vector<Item>)>;
    using AlertCompletion = std::function<void(std::optional<Alert>)>;

    Kind kind = Kind::menu;
    Content content;
    /// menu: produces the children and hands them to the completion (it may
    /// do so later, from another task).
    std::function<void(ChildrenCompletion)> children;
    /// toggle: whether it can be switched, its current state, and what runs
    /// when it is switched to a new state (it may answer an alert).
    bool isEnabled = true;
    std::function<bool()> isOn;
    std::function<void(bool, AlertCompletion)> select;

    static Item menu(Content content, std::function<void(ChildrenCompletion)> children) {
        Item item;
        item.kind = Kind::menu;
        item.content = std::move(content);
        item.children = std::move(children);
        return item;
    }
    static Item toggle(Content content, bool isEnabled, std::function<bool()> isOn,
                       std::function<void(bool, AlertCompletion)> select) {
        Item item;
        item.kind = Kind::toggle;
        item.content = std::move(content);
        item.isEnabled = isEnabled;
        item.isOn = std::move(isOn);
        item.select = std::move(select);
        return item;
    }
};

/// What a library or the application registers: the items it offers at an
/// access level.
using ItemProvider = std::function<std::vector<Item>()>;

struct SecretMenu {};

}  // namespace secretmenu
