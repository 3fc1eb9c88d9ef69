#pragma once
// How the tutorial's nib-backed views take their content: the first view of
// the interface file named after the class, with the view as owner (a new
// empty view when the file has none), framed to the host's bounds, with a
// flexible size, and added to it.
#include <memory>
#include <string_view>

#include "platform/uikit/View.hpp"

namespace quorvo::tutorials {

std::shared_ptr<platform::ui::View> loadFirstView(std::string_view nibName, platform::ui::Responder* owner);
std::shared_ptr<platform::ui::View> embedNibContent(platform::ui::View& host, std::string_view nibName, bool clips);

}  // namespace quorvo::tutorials
