#pragma once
// How screens and coordinators make their controllers, and a one-button
// alert.
#include <memory>
#include <string>

#include "QuorvoUI/ClassName.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::ui {

namespace detail {
/// The initial controller of the storyboard named `name`, if there is such
/// a storyboard (prints "no vc in storyboard(hint: check initial vc)" when
/// it has no initial controller).
std::shared_ptr<platform::ui::ViewController> initialControllerOfStoryboard(const std::string& name);
void warnStoryboardFallback(const std::string& typeName);
}  // namespace detail

/// The initial controller of the storyboard named after T, when there is one
/// and it is a T; nothing otherwise (never fails loudly).
template <class T>
std::shared_ptr<T> instantiateFromStoryboard() {
    return std::dynamic_pointer_cast<T>(detail::initialControllerOfStoryboard(className<T>()));
}

/// `instantiateFromStoryboard`, else (after the console line "WARNING: can't
/// create view controller from storybard:" and T's name) a plain T.
template <class T>
std::shared_ptr<T> instantiate() {
    if (auto controller = instantiateFromStoryboard<T>()) return controller;
    detail::warnStoryboardFallback(className<T>());
    return std::make_shared<T>();
}

/// Presents, animated, an alert with the title, no message and one default
/// action "OK" that only closes it.
void showSimpleAlert(platform::ui::ViewController& presenter, std::string title);

}  // namespace quorvo::ui
