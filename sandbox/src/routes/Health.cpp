// Liveness of the sandbox itself: "GET /health" answers {"status":"ok"}.
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

void installHealth(Router& router) {
    router.add("*", "/health", [](const Request&, Sandbox&) {
        return Response::json(200, R"({"status":"ok"})");
    });
}

QUORVO_SANDBOX_ROUTES("health", nullptr, installHealth);

}  // namespace
}  // namespace quorvo::sandbox
