// The recogniser's reading of a file: the player's streaming decoder gives
// planar float at the file's own rate and channels, and FFmpeg's resampler
// mixes that down to mono 16-bit PCM at the asked rate.
#include "platform/av/AudioFileReader.hpp"

#include "FFmpegDecoder.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <fmt/core.h>

#include <memory>
#include <vector>

namespace platform::av {
namespace {

struct Resampler {
    SwrContext* context = nullptr;
    ~Resampler() { swr_free(&context); }
};

}  // namespace

PCMAudio decodeAudioFile(const std::filesystem::path& path, int sampleRate, double maxSeconds) {
    const std::string name = path.string();
    auto fail = [&](std::string_view what, const std::string& detail) {
        throw AudioFileError(fmt::format("{}: {}: {}", name, what, detail));
    };
    auto decoder = detail::FFmpegDecoder::open(path);
    if (!decoder) fail("cannot open", decoder.error().localizedDescription());
    auto& source = **decoder;

    Resampler resampler;
    AVChannelLayout in{};
    av_channel_layout_default(&in, source.channels());
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    int rc = swr_alloc_set_opts2(&resampler.context, &mono, AV_SAMPLE_FMT_S16, sampleRate, &in, AV_SAMPLE_FMT_FLTP,
                                 source.sampleRate(), 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || (rc = swr_init(resampler.context)) < 0) fail("cannot convert", detail::ffmpegText(rc));

    PCMAudio out;
    out.sampleRate = sampleRate;
    out.channels = 1;
    const auto limit = static_cast<std::size_t>(maxSeconds * sampleRate);

    auto convert = [&](const float* const* planes, int frames) {
        const int capacity = swr_get_out_samples(resampler.context, frames);
        if (capacity <= 0) return;
        const std::size_t at = out.samples.size();
        out.samples.resize(at + static_cast<std::size_t>(capacity));
        auto* target = reinterpret_cast<std::uint8_t*>(out.samples.data() + at);
        const int made = swr_convert(resampler.context, &target, capacity,
                                     reinterpret_cast<const std::uint8_t**>(const_cast<const float**>(planes)), frames);
        if (made < 0) fail("cannot convert", detail::ffmpegText(made));
        out.samples.resize(at + static_cast<std::size_t>(made));
    };

    bool ended = false;
    while (out.samples.size() < limit) {
        auto step = source.next(convert);
        if (!step) fail("cannot decode", step.error().localizedDescription());
        if (*step == detail::FFmpegDecoder::Step::end) {
            ended = true;
            break;
        }
    }
    if (ended) convert(nullptr, 0);  // what the resampler still holds
    if (out.samples.size() > limit) out.samples.resize(limit);
    return out;
}

}  // namespace platform::av
