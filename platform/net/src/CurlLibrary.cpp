#include "CurlLibrary.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>

#include "platform/net/Preload.hpp"

namespace platform::net::detail {
namespace {

struct Loaded {
    CurlLibrary library;
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    // The handle stays open for the life of the process.
    void* handle = ::dlopen(QUORVO_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = std::string("libcurl cannot be loaded: ") + (reason ? reason : QUORVO_CURL_SONAME);
        return loaded;
    }
    CurlLibrary& l = loaded.library;
#define QUORVO_CURL_RESOLVE(name)                                                     \
    l.name = reinterpret_cast<decltype(l.name)>(::dlsym(handle, #name));              \
    if (!l.name) {                                                                    \
        loaded.error = "libcurl " QUORVO_CURL_SONAME " lacks " #name;                 \
        return loaded;                                                                \
    }
    QUORVO_CURL_FUNCTIONS(QUORVO_CURL_RESOLVE)
#undef QUORVO_CURL_RESOLVE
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

void preloadTransportLibrary() {
    // Joined at exit, so that the program never ends while the loader is busy.
    struct Preloader {
        std::thread thread{[] { detail::curlLibrary(); }};
        ~Preloader() { thread.join(); }
    };
    static Preloader preloader;
}

}  // namespace platform::net
