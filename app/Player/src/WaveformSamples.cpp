#include "QuorvoPlayer/WaveformSamples.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/av/AudioFile.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::player {

namespace {

constexpr float fullBarMean = 0.05F;
// Frames decoded per read: bounded memory for recordings of any length.
constexpr std::uint32_t chunkFrames = 16384;

std::vector<float> failed(std::string_view message) {
    platform::console::print(message);
    return {};
}

}  // namespace

std::vector<float> generateWaveformSamples(const platform::URL& url, int bucketCount) {
    try {
        platform::av::AudioFile file(url);
        const auto format = platform::av::AudioFormat::make(platform::av::AudioCommonFormat::pcmFormatFloat32,
                                                            file.fileFormat().sampleRate,
                                                            file.fileFormat().channelCount, false);
        if (!format) return failed("[AudioScrubber] Failed to initialize AVAudioFormat");
        const std::int64_t length = file.length();
        if (length <= 0 || length > std::numeric_limits<std::uint32_t>::max()) {
            return failed("[AudioScrubber] Failed to initialize AVAudioPCMBuffer");
        }
        auto buffer = platform::av::AudioPCMBuffer::make(*format, chunkFrames);
        if (!buffer || buffer->floatChannelData.empty()) return failed("[AudioScrubber] Failed to initialize channel data");
        if (bucketCount <= 0) return {};
        const std::int64_t samplesPerBar = length / bucketCount;
        if (samplesPerBar <= 0) return {};

        std::vector<float> values;
        values.reserve(static_cast<std::size_t>(bucketCount) + 1);
        double sum = 0;
        std::int64_t inGroup = 0;
        for (;;) {
            file.read(*buffer);
            if (buffer->frameLength == 0) break;
            const float* samples = buffer->floatChannelData[0].data();
            for (std::uint32_t i = 0; i < buffer->frameLength; ++i) {
                sum += std::fabs(samples[i]);
                if (++inGroup == samplesPerBar) {
                    values.push_back(static_cast<float>(sum / static_cast<double>(samplesPerBar)) / fullBarMean);
                    sum = 0;
                    inGroup = 0;
                }
            }
        }
        return values;
    } catch (const platform::Error& error) {
        return failed("[AudioScrubber] Failed to generate the samples: " + error.localizedDescription());
    }
}

}  // namespace quorvo::player
