#pragma once
// Why remote content could not be made from the downloaded bytes. One case;
// all values are equal.
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace brasko {

class RemoteContentError : public platform::Error {
public:
    enum class Kind { nilContentFromData };
    static constexpr std::string_view domainName = "Brasko.RemoteContentError";

    /// The downloaded bytes did not make a value of the requested type.
    static RemoteContentError nilContentFromData() { return RemoteContentError(Kind::nilContentFromData); }

    Kind kind() const noexcept { return kind_; }
    friend bool operator==(const RemoteContentError& a, const RemoteContentError& b) { return a.kind_ == b.kind_; }

private:
    explicit RemoteContentError(Kind kind) : platform::Error(std::string(domainName), 0), kind_(kind) {}
    Kind kind_;
};

}  // namespace brasko

template <>
struct std::hash<brasko::RemoteContentError> {
    std::size_t operator()(const brasko::RemoteContentError& e) const noexcept {
        return std::hash<int>{}(static_cast<int>(e.kind()));
    }
};
