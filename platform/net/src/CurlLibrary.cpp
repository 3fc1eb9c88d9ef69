#include "CurlLibrary.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/LateLibrary.hpp"
#include "platform/net/HttpTransport.hpp"

namespace platform::net::detail {
namespace {

struct Loaded {
    CurlLibrary library;
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    CurlLibrary& l = loaded.library;
#define QUORVO_CURL_SYMBOL(name) LateSymbol{#name, slot(l.name)},
    const LateSymbol symbols[] = {QUORVO_CURL_FUNCTIONS(QUORVO_CURL_SYMBOL)};
#undef QUORVO_CURL_SYMBOL
    if (auto error = openLateLibrary(QUORVO_CURL_SONAME, symbols)) {
        loaded.error = "libcurl: " + *error;
        return loaded;
    }
    if (l.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.error = "libcurl could not initialise";
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

}  // namespace

const CurlLibrary* curlLibrary(const char** why) {
    static const Loaded loaded = load();
    if (!loaded.ok) {
        if (why) *why = loaded.error.c_str();
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace platform::net::detail

namespace platform::net {

struct CurlOpening::Thread {
    std::jthread thread{[] { detail::curlLibrary(); }};
};

CurlOpening::CurlOpening(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}
CurlOpening::CurlOpening(CurlOpening&&) noexcept = default;
CurlOpening::~CurlOpening() = default;

CurlOpening openCurlInBackground() { return CurlOpening(std::make_unique<CurlOpening::Thread>()); }

}  // namespace platform::net
