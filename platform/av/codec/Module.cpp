// The module's entry point, and the recogniser's reading of a file: the
// streaming decoder gives planar float at the file's own rate and channels,
// and FFmpeg's resampler mixes that down to mono 16-bit PCM at the asked rate.
#include <fmt/core.h>

#include <stdexcept>

#include "Codec.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace platform::av::codec {
namespace {

// Owns the context so that every exit frees it, including a throw from inside the convert lambda;
// swr_free accepts a null pointer, so a failed allocation is fine too.
struct Resampler {
    SwrContext* context = nullptr;
    ~Resampler() { swr_free(&context); }
};

}  // namespace

// maxFrames counts output samples at sampleRate, not frames of the file; with mono output one
// frame is one sample.
std::vector<std::int16_t> decodeMono(const std::filesystem::path& path, int sampleRate, std::size_t maxFrames) {
    // Always throws, so the code after a failed check may rely on the value being there.
    auto fail = [](std::string_view what, const std::string& detail) {
        throw std::runtime_error(fmt::format("{}: {}", what, detail));
    };
    auto decoder = openDecoder(path);
    if (!decoder) fail("cannot open", decoder.error().description);
    auto& source = **decoder;

    Resampler resampler;
    AVChannelLayout in{};
    av_channel_layout_default(&in, source.channels());
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    int rc = swr_alloc_set_opts2(&resampler.context, &mono, AV_SAMPLE_FMT_S16, sampleRate, &in, AV_SAMPLE_FMT_FLTP,
                                 source.sampleRate(), 0, nullptr);
    // The resampler keeps its own copy of the layout, so this one can go before rc is checked.
    av_channel_layout_uninit(&in);
    // swr_init runs only if the allocation succeeded, and rc then holds the error of whichever
    // step failed.
    if (rc < 0 || (rc = swr_init(resampler.context)) < 0) fail("cannot convert", ffmpegText(rc));

    std::vector<std::int16_t> out;
    auto convert = [&](const float* const* planes, int frames) {
        // An upper bound that counts samples still held from earlier calls: 1024 frames from 44100
        // to 16000 Hz make about 372. The vector grows by this bound, then shrinks to what was
        // really made.
        const int capacity = swr_get_out_samples(resampler.context, frames);
        if (capacity <= 0) return;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(capacity));
        auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
        const int made = swr_convert(resampler.context, &target, capacity,
                                     reinterpret_cast<const std::uint8_t**>(const_cast<const float**>(planes)), frames);
        if (made < 0) fail("cannot convert", ffmpegText(made));
        out.resize(at + static_cast<std::size_t>(made));
    };

    bool ended = false;
    // The limit is checked between pieces, so the last one may overshoot and is trimmed below.
    while (out.size() < maxFrames) {
        auto more = source.next(convert);
        if (!more) fail("cannot decode", more.error().description);
        if (!*more) {
            ended = true;
            break;
        }
    }
    // Null input flushes the resampler's delayed tail; after stopping at the limit that tail would
    // be cut anyway.
    if (ended) convert(nullptr, 0);  // what the resampler still holds
    if (out.size() > maxFrames) out.resize(maxFrames);
    return out;
}

}  // namespace platform::av::codec

extern "C" __attribute__((visibility("default"))) const platform::av::codec::Module* quorvo_av_codec_module() {
    using namespace platform::av::codec;
    // Static, so the returned pointer stays valid after the call.
    static const Module module{interfaceVersion, &openDecoder, &decodeMono, &makeEncoder};
    return &module;
}
