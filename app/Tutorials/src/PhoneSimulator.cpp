/*
 * Fills the phone view with its interface file's content, clipped to the content's bounds and on a
 * clear background.
 */
#include "QuorvoTutorials/PhoneSimulator.hpp"

#include "NibLoading.hpp"

namespace quorvo::tutorials {

PhoneSimulator::PhoneSimulator(platform::ui::Rect frame) : View(frame) {
    view = embedNibContent(*this, "PhoneSimulator", true);
    view->setBackgroundColor(platform::ui::Color::clear());
}

}  // namespace quorvo::tutorials
