/*
 * Sends one POST through the shared URL session and turns the outcome into a ProviderReply for the
 * done callback, which runs on the main queue. A missing address takes the same way back without
 * touching the network. A reply holds either a transport error or a status, so callers test
 * transportError before they read status and object.
 */
#include "ProviderPost.hpp"

#include <utility>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"

namespace platform::services::detail {

void postToProvider(std::optional<URL> url, std::string contentType, Data body,
                    std::function<void(ProviderReply)> done) {
    if (!url) {
        // Queued, not called directly, so done does not run inside the caller's own call.
        DispatchQueue::main().async([done = std::move(done)] {
            ProviderReply reply;
            reply.transportError = Error("NSURLErrorDomain", -1002);
            done(std::move(reply));
        });
        return;
    }
    URLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setValue(contentType, "Content-Type");
    request.setHTTPBody(std::move(body));
    auto task = net::URLSession::shared()->dataTask(
        std::move(request), [done = std::move(done)](std::optional<Data> data,
                                                     std::optional<net::HTTPURLResponse> response,
                                                     std::optional<Error> error) {
            ProviderReply reply;
            if (error || !response) {
                reply.transportError = error.value_or(Error("NSURLErrorDomain", -1));
            } else {
                reply.status = response->statusCode();
                reply.retryAfterSeconds = response->retryAfterSeconds();
                const auto& bytes = data ? data->bytes() : std::vector<std::uint8_t>{};
                auto parsed = platform::parseJSONDocument(bytes);
                // A body that is no object leaves object empty while the status still stands, so a
                // 200 alone does not promise one.
                if (parsed.is_object()) reply.object = std::move(parsed);
            }
            DispatchQueue::main().async([done, reply = std::move(reply)] { done(reply); });
        });
    task->resume();
}

}  // namespace platform::services::detail
