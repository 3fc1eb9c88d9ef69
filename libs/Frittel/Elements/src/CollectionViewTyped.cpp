/*
 * Builds the error text for a dequeued view of the wrong type: prefix, expected name, then the
 * found view's dump line in angle brackets.
 */
#include "FrittelElements/CollectionViewTyped.hpp"

namespace frittel::detail {

std::string wrongDequeueMessage(std::string_view prefix, const std::string& expected,
                                const platform::ui::View& found) {
    std::string message(prefix);
    message += expected;
    message += ", found ";
    message += '<';
    message += found.dumpLine();
    message += '>';
    return message;
}

}  // namespace frittel::detail
