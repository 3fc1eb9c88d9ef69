#pragma once
// The object a control or bar-button item calls with its sender when its
// event fires (the answer to the action message "actionWithSender:"). The
// base does nothing with it; ActionTrampoline calls a closure.
#include <any>

namespace brasko {

class Trampoline {
public:
    virtual ~Trampoline() = default;
    /// The sender is passed as a pointer: a `platform::ui::Responder*` for
    /// views and controls, or a pointer of the sender's own type.
    virtual void actionWithSender(const std::any& sender) {}
};

}  // namespace brasko
