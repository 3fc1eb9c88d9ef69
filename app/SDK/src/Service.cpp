/*
 * Gives services their API URLs, encoded path segments and a way to the request manager. The root
 * is held weakly, and its absence shows in the result (no URL, or false) without any callback
 * being run.
 */
#include "QuorvoSDK/Service.hpp"

#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace quorvo::sdk {

std::string Service::pathSegment(std::string_view value) {
    // Dots are unreserved and would pass the encoder unchanged, leaving ".." to be read as a step
    // up the path; it becomes "%2E%2E".
    if (!value.empty() && value.find_first_not_of('.') == std::string_view::npos) {
        std::string dots;
        for (std::size_t i = 0; i < value.size(); ++i) dots += "%2E";
        return dots;
    }
    static const auto unreserved = platform::URLCharacterSet::alphanumerics().adding("-._~");
    if (auto encoded = platform::addingPercentEncoding(value, unreserved)) return *encoded;
    // Not UTF-8: encode byte by byte, so that nothing passes unencoded.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (unreserved.contains(static_cast<char>(c))) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            // High half first: byte 0xE9 gives "%E9".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<platform::URL> Service::apiURL(std::string_view path) const {
    auto root = sdk.lock();
    if (!root) return std::nullopt;
    return platform::URL::make(root->apiBaseURL() + std::string(path));
}

bool Service::send(const std::shared_ptr<Request>& request) const {
    auto root = sdk.lock();
    if (!root) return false;
    auto manager = root->requestManager();
    if (!manager) return false;
    manager->send(request);
    // True means handed over, not answered.
    return true;
}

}  // namespace quorvo::sdk
