#include "platform/core/LateLibrary.hpp"

#include <dlfcn.h>

namespace platform {

std::optional<std::string> openLateLibrary(const char* soname, std::span<const LateSymbol> symbols) {
    // The handle stays open for the life of the process.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return std::string(soname) + " cannot be loaded: " + (reason ? reason : "no reason given");
    }
    for (const auto& symbol : symbols) {
        *symbol.address = ::dlsym(handle, symbol.name);
        if (!*symbol.address) return std::string(soname) + " lacks " + symbol.name;
    }
    return std::nullopt;
}

}  // namespace platform
