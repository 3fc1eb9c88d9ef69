#pragma once
// Copy-and-change: derive from Updatable<Self>. `updating` returns a changed
// copy; `update` replaces the value with Self's own `updating`, so a type that
// provides its own `updating` changes `update` too.
#include <concepts>
#include <functional>
#include <utility>

namespace brasko {

template <class Self>
struct Updatable {
    template <class Change>
        requires std::invocable<Change&, Self&>
    Self updating(Change change) const {
        Self copy = static_cast<const Self&>(*this);
        std::invoke(change, copy);
        return copy;
    }

    template <class Change>
        requires std::invocable<Change&, Self&>
    void update(Change change) {
        Self& self = static_cast<Self&>(*this);
        Self changed = self.updating(std::move(change));
        self = std::move(changed);
    }
};

}  // namespace brasko
