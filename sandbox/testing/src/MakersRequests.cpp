/*
 * Builds a request in memory, signs it and hands it straight to the sandbox's handler.
 */
#include "sandbox/testing/MakersRequests.hpp"

#include "routes/MakersBackend.hpp"

namespace quorvo::sandbox::test {

Response handleSignedAsMakers(Sandbox& sandbox, const std::string& method, const std::string& target) {
    Request request;
    request.method = method;
    request.target = target;
    // "/a?b=1" gives "/a"; without a "?", `find` returns npos and the whole target is kept.
    request.path = target.substr(0, target.find('?'));
    makers::signWithMakersKey(request, sandbox);
    return sandbox.handle(std::move(request));
}

}  // namespace quorvo::sandbox::test
