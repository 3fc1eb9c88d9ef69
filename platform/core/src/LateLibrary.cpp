/*
 * Loads shared libraries at run time and reports failure as text instead of failing at program
 * start. openLateLibrary() fills a list of function pointers from one library, while
 * openLateModule() tries several files and returns the first entry point its caller accepts.
 */
#include "platform/core/LateLibrary.hpp"

#include "platform/core/Console.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {

void sayLateLibraryMissing(const char* who, const std::string& reason) {
    console::print(std::string("[") + who + "] " + reason);
}

// Returns nothing on success, otherwise the reason. It stops at the first missing symbol, and
// pointers resolved before that stay filled in.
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

std::string besideProgram(const char* fileName) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty string, which openLateModule() skips as a place.
    return ec ? std::string() : (self.parent_path() / fileName).string();
}

std::expected<void*, std::string> openLateModule(std::initializer_list<std::string> places, const char* entryPoint,
                                                 bool (*accept)(void* entry)) {
    std::string reasons;
    auto note = [&](const std::string& why) { reasons += (reasons.empty() ? "" : "; ") + why; };
    for (const auto& place : places) {
        std::error_code ec;
        // A place without a regular file is passed over silently; it is named only if no other
        // failure was noted.
        if (place.empty() || !std::filesystem::is_regular_file(place, ec)) continue;
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            note(why ? why : place);
            continue;
        }
        void* entry = ::dlsym(handle, entryPoint);
        if (entry && accept(entry)) return entry;  // stays loaded
        ::dlclose(handle);
        note(place + " is not a module of this build");
    }
    if (reasons.empty()) {
        // With no reason noted, no file got as far as loading, so each non-empty place is listed
        // as not found.
        for (const auto& place : places) {
            if (!place.empty()) note(place + " not found");
        }
    }
    return std::unexpected(reasons);
}

}  // namespace platform
