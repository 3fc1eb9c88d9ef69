/*
 * Fills a table of libcurl function pointers on first use and keeps that one outcome, good or bad,
 * for later callers; the background opening just makes the first call early.
 */
#include "CurlLibrary.hpp"

#include <mutex>
#include <string>

#include "platform/core/LateLibrary.hpp"
#include "platform/net/CurlOpening.hpp"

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
// Expands each name in the header's list to its string and its pointer's slot, so a function added
// there is also resolved here.
#define QUORVO_CURL_SYMBOL(name) LateSymbol{#name, slot(l.name)},
    const LateSymbol symbols[] = {QUORVO_CURL_FUNCTIONS(QUORVO_CURL_SYMBOL)};
#undef QUORVO_CURL_SYMBOL
    if (auto error = openLateLibrary(QUORVO_CURL_SONAME, symbols)) {
        loaded.error = "libcurl: " + *error;
        return loaded;
    }
    const LateSymbol tls[] = {{"SSL_CTX_set_verify", slot(l.SSL_CTX_set_verify)}};
    if (auto error = openLateLibrary(QUORVO_LIBSSL_SONAME, tls)) {
        loaded.error = "libssl: " + *error;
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
    // Callers arriving during the load block here until it ends; a failure is kept, not retried.
    static const Loaded loaded = load();
    if (!loaded.ok) {
        // Points into the static, so the text outlives this call.
        if (why) *why = loaded.error.c_str();
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace platform::net::detail

namespace platform::net {

std::jthread openCurlInBackground() {
    return std::jthread([] { (void)detail::curlLibrary(); });
}

}  // namespace platform::net
