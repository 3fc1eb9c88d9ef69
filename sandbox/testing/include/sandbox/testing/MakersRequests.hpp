#pragma once
// A request to one of the makers' routes, handled in process as the server
// would, signed with the sandbox's makers key as the makers' own clients
// sign it (the routes that list what the sandbox received ask for it).
//
//   auto reply = quorvo::sandbox::test::handleSignedAsMakers(sandbox, "GET", "/sandbox/monitoring/apps/a/events");
#include <string>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

Response handleSignedAsMakers(Sandbox& sandbox, const std::string& method, const std::string& target);

}  // namespace quorvo::sandbox::test
