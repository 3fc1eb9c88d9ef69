#pragma once
// Views whose content lives in an interface file named after their class.
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

/// Loads the nib named after the view's class with the view as owner, takes
/// its first top-level view, gives it a clear background, switches its
/// autoresizing-mask constraints off, adds it to the view and pins it to the
/// view's edges ("H:|[view]|", "V:|[view]|"). Returns the content view.
/// A missing nib, or one without views, leaves the view as it is (with a
/// console line) instead of stopping the process.
platform::ui::View* loadContentFromNib(platform::ui::View& view);

}  // namespace quorvo::ui
