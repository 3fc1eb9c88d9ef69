#pragma once
// A trampoline that converts its sender to T and calls the caller's action
// with it. A sender that is not a T is a programming error: it stops the
// process.
#include <functional>
#include <type_traits>
#include <utility>

#include "Brasko/Trampoline.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/Responder.hpp"

namespace brasko {

template <class T>
class ActionTrampoline : public Trampoline {
public:
    explicit ActionTrampoline(std::function<void(T&)> act) : act(std::move(act)) {}

    void actionWithSender(const std::any& sender) override {
        T* typed = nullptr;
        if (auto* exact = std::any_cast<T*>(&sender)) {
            typed = *exact;
        } else if constexpr (std::is_polymorphic_v<T> && std::is_base_of_v<platform::ui::Responder, T>) {
            if (auto* responder = std::any_cast<platform::ui::Responder*>(&sender)) {
                typed = dynamic_cast<T*>(*responder);
            }
        }
        if (typed == nullptr) {
            platform::fatalError("ActionTrampoline: could not cast the sender to " +
                                 platform::ui::unqualifiedClassName(typeid(T)));
        }
        if (act) act(*typed);
    }

    std::function<void(T&)> act;
};

}  // namespace brasko
