/*
 * Describes row actions as plain data plus a closure, in a newer form grouped by a configuration
 * and an older form with public fields. The factories return shared pointers, so a row's owner and
 * its buttons can refer to the same action.
 */
#pragma once
// Swipe actions of table rows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/IndexPath.hpp"

namespace platform::ui {

// A forward declaration is enough because the handler type only takes View by reference.
class View;

enum class ContextualActionStyle { normal = 0, destructive = 1 };

class ContextualAction {
public:
    /// The handler gets the action, the button view, and a completion to call
    /// with whether the action was performed (it closes the row's actions).
    using Handler = std::function<void(ContextualAction&, View& sourceView, std::function<void(bool)> completion)>;

    static std::shared_ptr<ContextualAction> make(ContextualActionStyle style, std::optional<std::string> title,
                                                  Handler handler);
    ContextualActionStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<Image> image;
    std::optional<Color> backgroundColor;
    const Handler& handler() const { return handler_; }

private:
    ContextualActionStyle style_ = ContextualActionStyle::normal;
    std::optional<std::string> title_;
    Handler handler_;
};

class SwipeActionsConfiguration {
public:
    explicit SwipeActionsConfiguration(std::vector<std::shared_ptr<ContextualAction>> actions)
        : actions_(std::move(actions)) {}
    static std::shared_ptr<SwipeActionsConfiguration> make(std::vector<std::shared_ptr<ContextualAction>> actions) {
        return std::make_shared<SwipeActionsConfiguration>(std::move(actions));
    }
    const std::vector<std::shared_ptr<ContextualAction>>& actions() const { return actions_; }
    bool performsFirstActionWithFullSwipe = true;

private:
    // The list cannot be changed through the const accessor, but its elements are shared pointers
    // to mutable actions, so a later setTitle shows up in every holder of that action.
    std::vector<std::shared_ptr<ContextualAction>> actions_;
};

// defaultStyle and destructive are both 0, so they compare equal and a switch cannot have a case
// for each.
enum class TableViewRowActionStyle { defaultStyle = 0, destructive = 0, normal = 1 };

/// The older row-action form (`editActionsForRowAt`).
class TableViewRowAction {
public:
    using Handler = std::function<void(TableViewRowAction&, IndexPath)>;
    static std::shared_ptr<TableViewRowAction> make(TableViewRowActionStyle style, std::optional<std::string> title,
                                                    Handler handler) {
        // Default-constructs the object and then fills its public fields; backgroundColor is left
        // empty for the caller to set.
        auto a = std::make_shared<TableViewRowAction>();
        a->style = style;
        a->title = std::move(title);
        a->handler = std::move(handler);
        return a;
    }
    TableViewRowActionStyle style = TableViewRowActionStyle::defaultStyle;
    std::optional<std::string> title;
    std::optional<Color> backgroundColor;
    Handler handler;
};

}  // namespace platform::ui
