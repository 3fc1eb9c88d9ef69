/*
 * Formats a served request as one log line: method, path, status and time taken. Method and path
 * come from the client, so both pass through printable.
 */
#include "sandbox/RequestLog.hpp"

#include <fmt/core.h>

namespace quorvo::sandbox {
namespace {

constexpr std::size_t kMaxPathLength = 200;

// Spaces and control bytes become "%XX", so a line feed shows as "%0A" and cannot start a new
// line. The limit counts input bytes; the result can be longer.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kMaxPathLength)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7f) out += fmt::format("%{:02X}", byte);
        else out += c;
    }
    if (text.size() > kMaxPathLength) out += "...";
    return out.empty() ? "-" : out;
}

}  // namespace

std::string formatServedRequest(const ServedRequest& served) {
    std::string_view path = served.target;
    // The query is left out of the log.
    path = path.substr(0, path.find_first_of("?#"));
    return fmt::format("{} {} {} {:.1f} ms", printable(served.method), printable(path), served.status,
                       static_cast<double>(served.duration.count()) / 1000.0);
}

}  // namespace quorvo::sandbox
