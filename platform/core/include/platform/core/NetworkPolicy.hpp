#pragma once
// Whether the network layer may reach hosts beyond this machine's loopback
// interface. Allowed by default (the host may be given any backend); the
// unit tests' main turns it off, so that no unit test talks to, or waits
// for, the outside network: a request for another host then fails at once
// as offline, before any name lookup.
#include <string_view>

namespace platform {

bool outsideNetworkAllowed();
void setOutsideNetworkAllowed(bool allowed);

/// Whether `host` (a URL's host, IPv6 literals with or without brackets)
/// names this machine's loopback interface: "localhost" and its
/// subdomains, 127.0.0.0/8 (also as IPv4-mapped IPv6), ::1.
bool isLoopbackHost(std::string_view host);

}  // namespace platform
