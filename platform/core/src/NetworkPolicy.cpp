/*
 * Holds the process-wide switch for outside network access, on by default, and tells whether a
 * host means this machine. That test works on the text alone, with no name lookup.
 */
#include "platform/core/NetworkPolicy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>

namespace platform {
namespace {

std::atomic<bool>& allowed() {
    static std::atomic<bool> value{true};
    return value;
}

}  // namespace

bool outsideNetworkAllowed() { return allowed().load(std::memory_order_relaxed); }

void setOutsideNetworkAllowed(bool value) { allowed().store(value, std::memory_order_relaxed); }

bool isLoopbackHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // One trailing dot, as in "LOCALHOST.", marks a fully qualified name and is dropped before
    // comparing.
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    if (lower == "localhost" || lower.ends_with(".localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, lower.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, lower.c_str(), &v6) == 1) {
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;  // ::ffff:127.x.y.z
        return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
    }
    return false;
}

}  // namespace platform
