/*
 * Builds, joins and converts interleaved 16-bit PCM. Audio comes from a sine, silence, WAV bytes,
 * a file decoded by FFmpeg, float planes or the espeak-ng program, whose output goes through the
 * WAV parser. Samples lie frame by frame, one per channel, and the methods here add or drop whole
 * frames to keep that layout. Parsing and speech report failure as nullopt, while reading a file
 * and mismatched arguments throw.
 */
#include "platform/av/PCMAudio.hpp"

#include "FFmpegDecoder.hpp"
#include "platform/core/Subprocess.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace platform::av {
namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are copied as they are");

// Reads four bytes, lowest first: 22 56 00 00 in hex gives 0x5622, or 22050. The caller must have
// checked that at + 4 lies within bytes.
std::uint32_t little32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t little16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

// Cuts the end or pads it with zeros. Seconds are rounded to whole frames before multiplying by
// the channels, so a frame is not split: 0.25 s at 22050 Hz is 5512.5 and becomes 5513 frames.
// Negative lengths count as zero.
void PCMAudio::resize(double seconds) {
    const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
    samples.resize(frames * static_cast<std::size_t>(std::max(channels, 1)), 0);
}

void PCMAudio::append(const PCMAudio& other) {
    if (other.sampleRate != sampleRate || other.channels != channels) {
        throw std::invalid_argument("PCMAudio::append: different rate or channel count");
    }
    samples.insert(samples.end(), other.samples.begin(), other.samples.end());
}

PCMAudio PCMAudio::tone(double frequency, double seconds, int sampleRate, double amplitude, int channels) {
    PCMAudio audio{sampleRate, channels, {}};
    const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
    audio.samples.reserve(frames * static_cast<std::size_t>(channels));
    // Clamping keeps the peak at 32767 or below, so the cast to 16 bits cannot overflow.
    const double scale = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / sampleRate;
        const auto value = static_cast<std::int16_t>(std::lround(scale * std::sin(2 * std::numbers::pi * frequency * t)));
        for (int c = 0; c < channels; ++c) audio.samples.push_back(value);
    }
    return audio;
}

PCMAudio PCMAudio::silence(double seconds, int sampleRate, int channels) {
    PCMAudio audio{sampleRate, channels, {}};
    audio.resize(seconds);
    return audio;
}

// Walks the RIFF chunks from byte 12 and returns at the first data chunk. The format chunk has to
// come before it, since the channel count decides where frames end. Only format tag 1 with 16
// bits, 1 to 8 channels and a rate up to 384000 is accepted.
std::optional<PCMAudio> PCMAudio::fromWAV(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return std::nullopt;
    std::size_t at = 12;
    std::optional<PCMAudio> audio;
    while (at + 8 <= bytes.size()) {
        const auto id = bytes.substr(at, 4);
        std::size_t size = little32(bytes, at + 4);
        at += 8;
        if (id == "fmt ") {
            if (size < 16 || at + 16 > bytes.size()) return std::nullopt;
            const auto formatTag = little16(bytes, at);
            const auto channels = little16(bytes, at + 2);
            const auto rate = little32(bytes, at + 4);
            const auto bits = little16(bytes, at + 14);
            if (formatTag != 1 || bits != 16 || channels == 0 || channels > 8 || rate == 0 || rate > 384000) {
                return std::nullopt;
            }
            audio = PCMAudio{static_cast<int>(rate), channels, {}};
        } else if (id == "data") {
            if (!audio) return std::nullopt;
            // A stream written to a pipe cannot state its length: take what is there.
            size = std::min(size, bytes.size() - at);
            const std::size_t frameBytes = 2 * static_cast<std::size_t>(audio->channels);
            // Drops a trailing partial frame: 5 bytes of mono become 4, which is two samples, and
            // 7 bytes of stereo become 4, which is one frame.
            size -= size % frameBytes;
            audio->samples.resize(size / 2);
            // An empty data chunk is a file of no samples (and no buffer to copy into).
            if (size > 0) std::memcpy(audio->samples.data(), bytes.data() + at, size);  // little-endian host
            return audio;
        }
        // A skipped chunk must fit in what is left. Unlike the data chunk, it is not shortened to
        // the bytes present.
        if (size > bytes.size() - std::min(at, bytes.size())) return std::nullopt;
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves the position by 6.
        at += size + (size & 1);
    }
    return std::nullopt;
}

// Interleaves the decoder's float planes into 16-bit samples at the file's own rate and channel
// count. A failure to open or to decode is thrown, even after some samples have been collected.
PCMAudio PCMAudio::read(const std::filesystem::path& path) {
    auto decoder = detail::FFmpegDecoder::open(path);
    if (!decoder) throw decoder.error();
    PCMAudio audio{(*decoder)->sampleRate(), (*decoder)->channels(), {}};
    const auto channels = static_cast<std::size_t>(audio.channels);
    for (;;) {
        auto step = (*decoder)->next([&](const float* const* planes, int frames) {
            for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
                for (std::size_t c = 0; c < channels; ++c) audio.samples.push_back(detail::toSample16(planes[c][f]));
            }
        });
        if (!step) throw step.error();
        // Only the end step leaves the loop; after any other step the decoder is asked again.
        if (*step == detail::FFmpegDecoder::Step::end) return audio;
    }
}

PCMAudio PCMAudio::fromPlanes(int sampleRate, const std::vector<std::vector<float>>& planes) {
    PCMAudio audio{sampleRate, static_cast<int>(planes.size()), {}};
    const std::size_t frames = planes.empty() ? 0 : planes.front().size();
    // Every length is checked before a sample is taken, because the loop below indexes all planes
    // by the first one's frame count. An empty list gives audio with no channels and no samples.
    for (const auto& plane : planes) {
        if (plane.size() != frames) throw std::invalid_argument("PCMAudio::fromPlanes: planes of different lengths");
    }
    audio.samples.reserve(frames * planes.size());
    for (std::size_t f = 0; f < frames; ++f) {
        for (const auto& plane : planes) audio.samples.push_back(detail::toSample16(plane[f]));
    }
    return audio;
}

std::vector<float> PCMAudio::plane(int channel) const {
    if (channel < 0 || channel >= channels) throw std::out_of_range("PCMAudio::plane: no such channel");
    std::vector<float> out;
    out.reserve(frameCount());
    // Starts at the channel's own sample and strides over the others: channel 1 of a stereo buffer
    // takes indices 1, 3, 5 and so on. Dividing by 32768 maps -32768 to exactly -1, and 32767 to
    // just under 1.
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(static_cast<float>(samples[i]) / 32768.0F);
    }
    return out;
}

std::optional<PCMAudio> PCMAudio::speech(std::string_view text) {
    // The text goes in through standard input rather than as an argument, so text starting with
    // dashes is not taken for an option.
    auto wav = platform::runCapturingOutput({"espeak-ng", "--stdout", "--stdin"}, text);
    if (!wav) return std::nullopt;
    auto audio = fromWAV(*wav);
    if (!audio || audio->samples.empty()) return std::nullopt;
    return audio;
}

}  // namespace platform::av
