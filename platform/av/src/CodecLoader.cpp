// Loads the codec module on first use. It is looked for beside the running
// program first (an installed layout), then where the build put it; only
// those two fixed places, never a path from the environment.
#include <dlfcn.h>

#include <mutex>
#include <system_error>

#include "CodecModule.hpp"

#ifndef QUORVO_AV_CODEC_MODULE_NAME
#error "QUORVO_AV_CODEC_MODULE_NAME must name the codec module's file"
#endif

namespace platform::av::codec {
namespace {

std::expected<const Module*, std::string> load() {
    std::vector<std::filesystem::path> places;
    std::error_code ec;
    if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) {
        places.push_back(self.parent_path() / QUORVO_AV_CODEC_MODULE_NAME);
    }
#ifdef QUORVO_AV_CODEC_MODULE_PATH
    places.emplace_back(QUORVO_AV_CODEC_MODULE_PATH);
#endif
    std::string reasons;
    for (const auto& place : places) {
        if (!std::filesystem::is_regular_file(place, ec)) continue;
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : place.string());
            continue;
        }
        auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, entryPoint));
        const Module* module = entry ? entry() : nullptr;
        if (module && module->version == interfaceVersion) return module;  // stays loaded
        ::dlclose(handle);
        reasons += std::string(reasons.empty() ? "" : "; ") + place.string() + " is not a codec module of this build";
    }
    return std::unexpected("The audio codecs could not be loaded (" +
                           (reasons.empty() ? std::string(QUORVO_AV_CODEC_MODULE_NAME) + " not found" : reasons) + ").");
}

}  // namespace

std::expected<const Module*, std::string> module() {
    static const auto loaded = load();
    return loaded;
}

}  // namespace platform::av::codec
