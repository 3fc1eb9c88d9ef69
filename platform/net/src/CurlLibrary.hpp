#pragma once
// libcurl, opened the first time a transfer needs it rather than when the
// program starts: libcurl brings some thirty shared libraries of its own
// (TLS, HTTP/2, IDN, LDAP, Kerberos...), and a program that never goes on the
// network should not pay for loading and relocating them.
#include <curl/curl.h>
#include <openssl/ssl.h>

namespace platform::net::detail {

struct CurlLibrary {
#define QUORVO_CURL_FUNCTIONS(X) \
    X(curl_global_init)           \
    X(curl_easy_init)             \
    X(curl_easy_cleanup)          \
    X(curl_easy_reset)            \
    X(curl_easy_setopt)           \
    X(curl_easy_getinfo)          \
    X(curl_easy_strerror)         \
    X(curl_slist_append)          \
    X(curl_slist_free_all)        \
    X(curl_multi_init)            \
    X(curl_multi_cleanup)         \
    X(curl_multi_setopt)          \
    X(curl_multi_add_handle)      \
    X(curl_multi_remove_handle)   \
    X(curl_multi_socket_action)   \
    X(curl_multi_info_read)       \
    X(curl_multi_timeout)
#define QUORVO_CURL_POINTER(name) decltype(&::name) name = nullptr;
    QUORVO_CURL_FUNCTIONS(QUORVO_CURL_POINTER)
#undef QUORVO_CURL_POINTER
    /// From the TLS library libcurl brought (already loaded with it): the
    /// transport adds its own check of the server's certificate.
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify = nullptr;
};

/// The library with every function above resolved and curl_global_init
/// done, or null (with `why` set) when it cannot be loaded. Loaded once per
/// process; safe to call from any thread.
const CurlLibrary* curlLibrary(const char** why = nullptr);

}  // namespace platform::net::detail
