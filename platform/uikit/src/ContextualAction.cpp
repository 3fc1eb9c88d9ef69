/*
 * Builds a shared action from its style, title and handler. A destructive action also gets the
 * system red background, while other styles keep the colour the object starts with.
 */
#include "platform/uikit/ContextualAction.hpp"

namespace platform::ui {

std::shared_ptr<ContextualAction> ContextualAction::make(ContextualActionStyle style, std::optional<std::string> title,
                                                         Handler handler) {
    auto a = std::make_shared<ContextualAction>();
    a->style_ = style;
    a->title_ = std::move(title);
    a->handler_ = std::move(handler);
    if (style == ContextualActionStyle::destructive) a->backgroundColor = Color::systemRed();
    return a;
}

}  // namespace platform::ui
