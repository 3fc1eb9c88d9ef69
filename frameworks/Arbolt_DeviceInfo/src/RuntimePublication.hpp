#pragma once
// Publishing class-level members to the object runtime under their
// message names.
#include <string_view>
#include <utility>

#include "platform/objc/Runtime.hpp"

namespace arbolt::detail {

/// Adds `f` as the class method `selector` of `cls` (on its metaclass).
template <class Sig, class F>
void publishClassMethod(platform::objc::Class cls, std::string_view selector, F f) {
    namespace objc = platform::objc;
    objc::addMethod<Sig>(objc::object_getClass(cls), selector, [f](objc::Object&, auto&&... args) {
        return f(std::forward<decltype(args)>(args)...);
    });
}

}  // namespace arbolt::detail
