/*
 * Sends an HTTP request and makes the caller wait for the outcome, turning an asynchronous
 * URLSession task into a plain return value. The callable from live() builds the request, starts
 * the task and blocks on a semaphore; the completion handler passes what it got through classify()
 * and signals. Failures come back as the unexpected side of Result.
 */
#include "Tinglet/RequestExecutor.hpp"

#include <mutex>

#include "platform/concurrency/DispatchSemaphore.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"

namespace tinglet {
namespace {

// An empty query returns the URL untouched. Otherwise the items follow the key order of the map,
// so the same query always gives the same order.
platform::URL withQuery(const platform::URL& url, const std::map<std::string, std::string>& query) {
    if (query.empty()) return url;
    auto components = platform::URLComponents::make(url, false);
    if (!components) return url;
    std::vector<platform::URLQueryItem> items;
    for (const auto& [name, value] : query) items.push_back(platform::URLQueryItem{name, value});
    components->setQueryItems(std::move(items));
    auto rebuilt = components->url();
    return rebuilt ? *rebuilt : url;
}

}  // namespace

// The order of the checks decides which error wins: a transport error first, then a missing
// response, then a status outside 200 to 299, then missing data. A 404 keeps its body in the
// error, and a 204 succeeds only if data, even empty, is present.
RequestExecutor::Result RequestExecutor::classify(std::optional<platform::Data> data,
                                                  std::optional<platform::net::HTTPURLResponse> response,
                                                  std::optional<platform::Error> error) {
    if (error) return std::unexpected(Error::generic(std::make_exception_ptr(*error)));
    if (!response) return std::unexpected(Error::malformedResponse());
    const int status = response->statusCode();
    if (status < 200 || status >= 300) return std::unexpected(Error::unsuccessfulResponse(status, std::move(data)));
    if (data) return std::move(*data);
    return std::unexpected(Error::unavailableResponseData());
}

RequestExecutor RequestExecutor::live() {
    return RequestExecutor{[](const platform::URL& url, HTTPMethod method,
                              const std::map<std::string, std::string>& query,
                              const std::optional<Body>& body) -> Result {
        platform::URLRequest request(withQuery(url, query), platform::URLRequest::CachePolicy::useProtocolCachePolicy,
                                     60);
        request.setValue("application/json", "Content-Type");
        request.setHTTPMethod(std::string(methodName(method)));
        if (body) {
            // The body is produced by a callable that may throw; its exception becomes a generic
            // error and no task is created.
            try {
                request.setHTTPBody((*body)());
            } catch (...) {
                return std::unexpected(Error::generic(std::current_exception()));
            }
        }

        // Shared between this call and the completion handler, each holding a reference, so
        // neither depends on the other's lifetime.
        struct Slot {
            std::mutex mutex;
            std::optional<Result> result;
        };
        auto slot = std::make_shared<Slot>();
        auto semaphore = std::make_shared<platform::DispatchSemaphore>(0);
        auto task = platform::net::URLSession::shared()->dataTask(
            request, [slot, semaphore](std::optional<platform::Data> data,
                                       std::optional<platform::net::HTTPURLResponse> response,
                                       std::optional<platform::Error> error) {
                Result result = classify(std::move(data), std::move(response), std::move(error));
                {
                    std::lock_guard lock(slot->mutex);
                    slot->result = std::move(result);
                }
                // Signalled only after the result is stored, so the waiting side finds the
                // optional filled.
                semaphore->signal();
            });
        task->resume();
        // Blocks the calling thread until the handler has run. The handler must therefore be able
        // to run elsewhere: one queued behind this thread would never get its turn.
        semaphore->wait();
        std::lock_guard lock(slot->mutex);
        return std::move(*slot->result);
    }};
}

}  // namespace tinglet
