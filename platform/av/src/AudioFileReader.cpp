// The recogniser's reading of a file: decoded and mixed down to mono 16-bit
// PCM at the asked rate by the codec module.
#include "platform/av/AudioFileReader.hpp"

#include <fmt/core.h>

#include <stdexcept>

#include "CodecModule.hpp"

namespace platform::av {

PCMAudio decodeAudioFile(const std::filesystem::path& path, int sampleRate, double maxSeconds) {
    auto module = codec::module();
    if (!module) throw AudioFileError(fmt::format("{}: cannot open: {}", path.string(), module.error()));
    PCMAudio out;
    out.sampleRate = sampleRate;
    out.channels = 1;
    try {
        out.samples = (*module)->decodeMono(path, sampleRate, static_cast<std::size_t>(maxSeconds * sampleRate));
    } catch (const std::runtime_error& e) {
        throw AudioFileError(fmt::format("{}: {}", path.string(), e.what()));
    }
    return out;
}

}  // namespace platform::av
