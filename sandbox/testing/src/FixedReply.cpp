/*
 * Serves one shared reply under a prefix: the route co-owns it and copies it per request, so `set`
 * also changes an already registered route.
 */
#include "sandbox/testing/FixedReply.hpp"

namespace quorvo::sandbox::test {

FixedReply::FixedReply(Sandbox& sandbox, const std::string& prefix) : reply_(std::make_shared<Response>()) {
    *reply_ = Response::json(404, "{}");
    sandbox.router().add("*", prefix + "/*", [reply = reply_](const Request&, Sandbox&) { return *reply; });
}

void FixedReply::set(int status, std::string body) { *reply_ = Response::json(status, std::move(body)); }

}  // namespace quorvo::sandbox::test
