#pragma once
// A class's own name, without namespaces ("SettingsViewController"): the
// name storyboards and nibs of a class are registered under.
#include <string>
#include <typeinfo>

#include "platform/uikit/Responder.hpp"

namespace quorvo::ui {

template <class T>
std::string className() {
    return platform::ui::unqualifiedClassName(typeid(T));
}

/// The run-time class of the object.
inline std::string className(const platform::ui::Responder& object) { return object.className(); }

}  // namespace quorvo::ui
