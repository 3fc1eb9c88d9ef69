#pragma once
// What the onboarding step screens share: the palette they require, the
// container's navigation-bar colours, views placed by frame in code, and
// template images tinted with a colour.
#include <memory>
#include <string_view>

#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::onboarding::detail {

/// The shared palette; the process stops without one.
const ui::PaletteManager::Palette& palette();

/// Bar tint `navigationBarColor`, tint and title colour
/// `navigationBarTextColor`, on the screen's navigation bar (none outside
/// a navigation controller).
void styleNavigationBar(platform::ui::ViewController& screen);

/// A new view of type V with a frame and an identifier, added to `parent`.
template <class V>
std::shared_ptr<V> place(platform::ui::View& parent, platform::ui::Rect frame, std::string_view identifier = {}) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    if (!identifier.empty()) view->setAccessibilityIdentifier(std::string(identifier));
    parent.addSubview(view);
    return view;
}

/// The catalogue's image `name`, else an empty stand-in of `size` (which
/// the screen audit reports as missing).
platform::ui::Image asset(std::string_view name, platform::ui::Size size);

/// The image view shows its own image again as a template image, tinted.
void tintTemplate(platform::ui::ImageView& view, const platform::ui::Color& color);

}  // namespace quorvo::onboarding::detail
