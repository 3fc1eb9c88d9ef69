// Audio files through the decoder (FFmpeg) into the recogniser's PCM, and the
// WAV reader.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "FuzzSupport.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/PCMAudio.hpp"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quorvo-fuzz-audio-" + std::to_string(::getpid()));
    return path;
}

struct RemoveScratch {
    ~RemoveScratch() {
        std::error_code ignored;
        std::filesystem::remove(scratchFile(), ignored);
    }
} removeScratch;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = fuzz::text(data, size);
    fuzz::refusable([&] { (void)platform::av::PCMAudio::fromWAV(bytes); });
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A short cap keeps one input's work small; the cap itself is checked.
    fuzz::refusable([&] { (void)platform::av::decodeAudioFile(scratchFile(), 8000, 5.0); });
    return 0;
}
