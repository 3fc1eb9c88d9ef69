/*
 * Turns the legal operations into HTTP requests on LegalBackend, and its pulled setup responses
 * into an async stream. A request function picks path, method and body and hands them to send,
 * which awaits the call and drops the result, so success means that no exception was thrown.
 * Accepting posts to the user paths, while on the secret paths a delete resets a document and a
 * put outdates it, both with an empty body.
 */
#include "ZNTLegalImplementation/LegalRequests.hpp"

#include "platform/concurrency/Task.hpp"

namespace zntlegal {

namespace {

using Method = vantor::HTTPRequest::Method;

// For "3" this gives {"version": "3"}, the nested form used where one request carries both
// documents.
brasko::JSONValue versionObject(std::string version) {
    return brasko::JSONValue::object({{"version", brasko::JSONValue(std::move(version))}});
}

// The backend is a reference, which holds because the callers await this task while their own
// frames keep the copy alive. Starting it without awaiting it could leave the reference dangling.
platform::Task<void> send(const LegalBackend& backend, std::string path, Method method, LegalBackend::Body body = {}) {
    auto requesting = backend.request(std::move(path), method, std::move(body));
    co_await requesting;
}

}  // namespace


// Subscribes anew on each call, before the stream is returned, and starts a task that moves
// responses from the subscription into the stream.
platform::AsyncStream<LegalSetupResponse> LegalBackend::setupResponseStream() const {
    auto [stream, continuation] = platform::AsyncStream<LegalSetupResponse>::makeStream();
    auto pull = subscribe();
    auto task = platform::startTask([pull, continuation]() -> platform::Task<void> {
        while (true) {
            auto pulling = pull();
            auto next = co_await pulling;
            // An empty value means that the source has ended, `terminated` that the consumer is
            // gone. The empty test must come first, because the right side dereferences `next`.
            if (!next || continuation.yield(std::move(*next)) == platform::YieldResult::terminated) break;
        }
        continuation.finish();
    });
    // Passes the end of the stream on to the task, which could otherwise stay waiting in pull()
    // until another response came.
    continuation.setOnTermination([task](platform::StreamTermination) mutable { task.cancel(); });
    return std::move(stream);
}

// Sends both versions in one request, each nested under its own key. The two functions below put
// the version at the top level of the body instead.
platform::Task<void> sendFirstLegalAcceptance(LegalBackend backend, std::string privacyNoticeVersion,
                                              std::string termsOfServiceVersion) {
    LegalBackend::Body body{{"privacy_policy", versionObject(std::move(privacyNoticeVersion))},
                            {"terms_of_service", versionObject(std::move(termsOfServiceVersion))}};
    auto sending = send(backend, "/v2/users/legal", Method::post, std::move(body));
    co_await sending;
}

platform::Task<void> acknowledgePrivacyNotice(LegalBackend backend, std::string version) {
    LegalBackend::Body body{{"version", brasko::JSONValue(std::move(version))}};
    auto sending = send(backend, "/v2/users/privacy_notice", Method::post, std::move(body));
    co_await sending;
}

platform::Task<void> acceptTermsOfService(LegalBackend backend, std::string version) {
    LegalBackend::Body body{{"version", brasko::JSONValue(std::move(version))}};
    auto sending = send(backend, "/v2/users/terms_of_service", Method::post, std::move(body));
    co_await sending;
}

platform::Task<void> resetPrivacyNotice(LegalBackend backend) {
    auto sending = send(backend, "/v2/secret/privacy_notice", Method::delete_);
    co_await sending;
}

platform::Task<void> resetTermsOfService(LegalBackend backend) {
    auto sending = send(backend, "/v2/secret/terms_of_service", Method::delete_);
    co_await sending;
}

platform::Task<void> outdatePrivacyNotice(LegalBackend backend) {
    auto sending = send(backend, "/v2/secret/privacy_notice", Method::put);
    co_await sending;
}

platform::Task<void> outdateTermsOfService(LegalBackend backend) {
    auto sending = send(backend, "/v2/secret/terms_of_service", Method::put);
    co_await sending;
}

}  // namespace zntlegal
