#include "sandbox/Router.hpp"

#include <strings.h>

#include <algorithm>

namespace quorvo::sandbox {
namespace {

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> out;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) out.push_back(std::move(current));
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

const Handler* Router::match(Request& request) const {
    const auto segments = splitPath(request.path);
    for (const auto& route : routes_) {
        if (route.method != "*" && strcasecmp(route.method.c_str(), request.method.c_str()) != 0) {
            continue;
        }
        std::map<std::string, std::string> params;
        bool ok = true;
        std::size_t i = 0;
        for (; i < route.segments.size(); ++i) {
            const auto& pattern = route.segments[i];
            if (pattern == "*") {
                std::string rest;
                for (std::size_t j = i; j < segments.size(); ++j) {
                    if (!rest.empty()) rest.push_back('/');
                    rest += segments[j];
                }
                params["*"] = rest;
                i = segments.size();
                break;
            }
            if (i >= segments.size()) {
                ok = false;
                break;
            }
            if (pattern.size() > 2 && pattern.front() == '{' && pattern.back() == '}') {
                params[pattern.substr(1, pattern.size() - 2)] = percentDecode(segments[i]);
            } else if (pattern != segments[i]) {
                ok = false;
                break;
            }
        }
        if (ok && i == segments.size() &&
            (route.segments.size() == segments.size() ||
             (!route.segments.empty() && route.segments.back() == "*"))) {
            request.pathParameters = std::move(params);
            return &route.handler;
        }
    }
    return nullptr;
}

namespace {
std::vector<RouteModule>& modules() {
    static std::vector<RouteModule> m;
    return m;
}
}  // namespace

bool registerRouteModule(RouteModule module) {
    // Kept in name order, whatever order the files' initialisers run in:
    // "appapi" (its users and sessions) migrates and seeds before the
    // "appapi.*" modules that seed data for the demo user.
    auto& all = modules();
    auto at = std::upper_bound(all.begin(), all.end(), module.name,
                               [](const auto& name, const RouteModule& m) { return name < m.name; });
    all.insert(at, std::move(module));
    return true;
}

const std::vector<RouteModule>& routeModules() { return modules(); }

}  // namespace quorvo::sandbox
