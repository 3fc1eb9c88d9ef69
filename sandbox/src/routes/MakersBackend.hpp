#pragma once
// What the makers' backend routes share with route files of their own area:
// the request-signature check of every signed makers' endpoint.
#include <optional>

#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::makers {

/// None when the request carries a valid signature with the shared key
/// ("makers.quillet_key"); otherwise the backend's 401 refusal.
std::optional<Response> refuseUnsigned(const Request& request, const Sandbox& sandbox);

}  // namespace quorvo::sandbox::makers
