#pragma once
// The localised-string tables of a bundle: the platform's strings reader.
#include "platform/foundation/BundleStrings.hpp"

namespace quorvo::ui {

using BundleStrings = platform::BundleStrings;

}  // namespace quorvo::ui
