// Loads the codec module on first use. It is looked for beside the running
// program first (an installed layout), then where the build put it; only
// those two fixed places, never a path from the environment.
#include "CodecModule.hpp"
#include "platform/core/LateLibrary.hpp"

#ifndef QUORVO_AV_CODEC_MODULE_NAME
#error "QUORVO_AV_CODEC_MODULE_NAME must name the codec module's file"
#endif
#ifndef QUORVO_AV_CODEC_MODULE_PATH
#define QUORVO_AV_CODEC_MODULE_PATH ""
#endif

namespace platform::av::codec {
namespace {

std::expected<const Module*, std::string> load() {
    auto entry = openLateModule({besideProgram(QUORVO_AV_CODEC_MODULE_NAME), QUORVO_AV_CODEC_MODULE_PATH}, entryPoint,
                                [](void* address) {
                                    const Module* module = reinterpret_cast<EntryPoint>(address)();
                                    return module && module->version == interfaceVersion;
                                });
    if (!entry) return std::unexpected("The audio codecs could not be loaded (" + entry.error() + ").");
    return reinterpret_cast<EntryPoint>(*entry)();
}

}  // namespace

std::expected<const Module*, std::string> module() {
    static const auto loaded = load();
    return loaded;
}

}  // namespace platform::av::codec
