/*
 * Finds the handler for a request by comparing its path with the registered patterns segment by
 * segment, and keeps the process-wide list of route modules. Sandbox::initialise walks that list
 * to seed data and then to install routes. For each request Sandbox::handle calls match, and
 * methodsFor when nothing matched, to choose between 404 and 405.
 */
#include "sandbox/Router.hpp"

#include <strings.h>

#include <algorithm>

namespace quorvo::sandbox {
namespace {

// Empty segments are dropped, so "/v3//users/" and "/v3/users" both give "v3", "users".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> out;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has an unspecified value; clearing it makes it empty for the
            // next segment.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

}  // namespace

void Router::add(std::string method, std::string pattern, Handler handler) {
    routes_.push_back(Route{std::move(method), splitPath(pattern), std::move(handler)});
}

namespace {

// Whether `pattern` matches the path `segments`, with the parameters it
// captures.
bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& segments,
             std::map<std::string, std::string>& params) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const auto& part = pattern[i];
        if (part == "*") {
            std::string rest;
            for (std::size_t j = i; j < segments.size(); ++j) {
                if (!rest.empty()) rest.push_back('/');
                rest += segments[j];
            }
            params["*"] = rest;
            return true;
        }
        if (i >= segments.size()) return false;
        if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
            // Decoded only after the path was split, so "a%2Fb" fills one parameter with "a/b".
            params[part.substr(1, part.size() - 2)] = percentDecode(segments[i]);
        } else if (part != segments[i]) {
            return false;
        }
    }
    // Segments left over mean the path is longer than the pattern.
    return i == segments.size();
}

}  // namespace

const Handler* Router::match(Request& request) const {
    const auto segments = splitPath(request.path);
    // The first route that fits wins, so a specific pattern must be added before a parameter or
    // "*" that would also match it.
    for (const auto& route : routes_) {
        if (route.method != "*" && strcasecmp(route.method.c_str(), request.method.c_str()) != 0) {
            continue;
        }
        // Fresh for each route: a pattern that fails halfway may already have captured something,
        // which must not reach the request.
        std::map<std::string, std::string> params;
        if (matches(route.segments, segments, params)) {
            request.pathParameters = std::move(params);
            // Points into routes_, which keeps ownership of the handler.
            return &route.handler;
        }
    }
    return nullptr;
}

std::vector<std::string> Router::methodsFor(const Request& request) const {
    const auto segments = splitPath(request.path);
    std::vector<std::string> methods;
    for (const auto& route : routes_) {
        std::map<std::string, std::string> params;
        if (!matches(route.segments, segments, params)) continue;
        // Several patterns may fit one path; each method is listed once, whatever its case.
        const bool known = std::any_of(methods.begin(), methods.end(), [&](const std::string& m) {
            return strcasecmp(m.c_str(), route.method.c_str()) == 0;
        });
        if (!known) methods.push_back(route.method);
    }
    return methods;
}

namespace {
std::vector<RouteModule>& modules() {
    // Made on the first call, so a module can register from a static initialiser in another file
    // whichever runs first.
    static std::vector<RouteModule> m;
    return m;
}
}  // namespace

bool registerRouteModule(RouteModule module) {
    // Kept in name order, whatever order the files' initialisers run in:
    // "appapi" (its users and sessions) migrates and seeds before the
    // "appapi.*" modules that seed data for the demo user.
    auto& all = modules();
    // upper_bound places a module after those of the same name, so equals keep the order in which
    // they registered.
    auto at = std::upper_bound(all.begin(), all.end(), module.name,
                               [](const auto& name, const RouteModule& m) { return name < m.name; });
    all.insert(at, std::move(module));
    return true;
}

const std::vector<RouteModule>& routeModules() { return modules(); }

}  // namespace quorvo::sandbox
