#pragma once
// A method name, interned once per process: two selectors with the same
// name are the same selector and compare by identity.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::objc {

class Selector {
public:
    /// The null selector.
    Selector() = default;

    /// The selector of that name, registered on first use.
    static Selector registerName(std::string_view name);

    std::string_view name() const noexcept { return name_ ? std::string_view(*name_) : std::string_view(); }
    explicit operator bool() const noexcept { return name_ != nullptr; }
    friend bool operator==(Selector a, Selector b) noexcept { return a.name_ == b.name_; }

    std::size_t hash() const noexcept { return std::hash<const void*>{}(name_); }

private:
    explicit Selector(const std::string* name) : name_(name) {}
    const std::string* name_ = nullptr;
};

using SEL = Selector;

inline SEL sel_registerName(std::string_view name) { return Selector::registerName(name); }
inline std::string_view sel_getName(SEL sel) { return sel.name(); }

}  // namespace platform::objc

template <>
struct std::hash<platform::objc::Selector> {
    std::size_t operator()(platform::objc::Selector s) const noexcept { return s.hash(); }
};
