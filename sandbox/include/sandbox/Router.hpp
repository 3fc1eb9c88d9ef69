#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sandbox/HttpTypes.hpp"

namespace quorvo::sandbox {

class Sandbox;

using Handler = std::function<Response(const Request&, Sandbox&)>;

/// Routes by method token (compared case-insensitively, "*" for any) and a
/// path pattern whose "{name}" segments capture one segment each and whose
/// trailing "*" captures the rest into the parameter "*".
class Router {
public:
    void add(std::string method, std::string pattern, Handler handler);
    /// The matching handler with the request's path parameters filled, or
    /// nullptr when nothing matches (method mismatch included).
    const Handler* match(Request& request) const;
    /// The methods of the routes whose pattern matches the request's path
    /// (each once, in registration order): what a request with another
    /// method may use instead.
    std::vector<std::string> methodsFor(const Request& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
    };
    std::vector<Route> routes_;
};

/// Route modules register themselves once per process; every Sandbox
/// installs all registered modules at start, in registration order, after
/// creating their tables with `migrate`.
struct RouteModule {
    std::string name;
    std::function<void(Sandbox&)> migrateAndSeed;
    std::function<void(Router&)> install;
};

bool registerRouteModule(RouteModule module);
const std::vector<RouteModule>& routeModules();

}  // namespace quorvo::sandbox

/// Registers a route module at load time: QUORVO_SANDBOX_ROUTES(name, seed, install)
#define QUORVO_SANDBOX_CONCAT2(a, b) a##b
#define QUORVO_SANDBOX_CONCAT(a, b) QUORVO_SANDBOX_CONCAT2(a, b)
#define QUORVO_SANDBOX_ROUTES(NAME, SEED, INSTALL)                                          \
    static const bool QUORVO_SANDBOX_CONCAT(quorvoSandboxRoutes_, __COUNTER__) =               \
        ::quorvo::sandbox::registerRouteModule(::quorvo::sandbox::RouteModule{NAME, SEED, INSTALL})
