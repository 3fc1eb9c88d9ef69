/*
 * Gives tests a network client whose downloads and requests run as coroutines over one shared
 * record. Each operation notes its address or path first and only then answers or throws, so
 * failed attempts are listed too. The client holds the record through a shared pointer, so a test
 * can change the answers after the client is made.
 */
#pragma once
// A network client over fixed answers: settings documents by address (a
// missing one fails its download with a 404), and one answer, or one error,
// for every backend request.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Vantor/NetworkClient.hpp"
#include "Vantor/SettingsDownloadError.hpp"
#include "Vantor/VantorError.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace vantor::test {

struct FakeBackend {
    std::map<std::string, std::string> documents;  // address -> JSON text
    std::vector<std::string> downloads;
    platform::Data answer;
    std::exception_ptr requestError;
    std::vector<std::string> requestedPaths;
};

// The pointer and the address are taken by value, so the coroutine's frame owns them while it
// runs.
inline platform::Task<platform::JSONObject> fakeDownload(std::shared_ptr<FakeBackend> backend, platform::URL url) {
    backend->downloads.push_back(url.absoluteString());
    auto found = backend->documents.find(url.absoluteString());
    if (found == backend->documents.end()) {
        throw VantorError::networkRequestFailed(std::make_exception_ptr(
            SettingsDownloadError::unexpectedStatusCode("missing", 404, url.absoluteString())));
    }
    // A stored document must have a JSON object at its top level, because the result is
    // dereferenced directly.
    co_return *platform::JSONDecoder::parse(found->second).objectValue();
}

inline platform::Task<platform::Data> fakeRequest(std::shared_ptr<FakeBackend> backend, std::string path) {
    backend->requestedPaths.push_back(path);
    if (backend->requestError) std::rethrow_exception(backend->requestError);
    co_return backend->answer;
}

inline VantorImplementation::NetworkClient fakeClient(std::shared_ptr<FakeBackend> backend) {
    VantorImplementation::NetworkClient client;
    client.downloadSettings = [backend](platform::URL url) { return fakeDownload(backend, std::move(url)); };
    // Only the path is passed on, so tests can't tell requests apart by method or the other
    // arguments.
    client.request = [backend](std::string path, HTTPRequest::Method, std::map<std::string, std::string>,
                               std::map<std::string, brasko::JSONValue>, std::map<std::string, std::string>) {
        return fakeRequest(backend, std::move(path));
    };
    return client;
}

}  // namespace vantor::test
