#pragma once
// What the backend client asks of the application's settings type, the one
// type parameter of its setup response, cached parts, state and client:
// decodable from JSON and comparable for equality. Encoding the settings
// (the response's own encoding, the default-response client) is asked for
// only where it is used.
#include <concepts>

#include "platform/foundation/Coding.hpp"

namespace vantor {

template <class S>
concept VantorSettings = platform::Decodable<S> && std::equality_comparable<S> && std::copy_constructible<S>;

}  // namespace vantor
