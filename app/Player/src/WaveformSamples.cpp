#include "QuorvoPlayer/WaveformSamples.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/av/AudioFile.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::player {

namespace {

constexpr float fullBarMean = 0.05F;
constexpr std::array<char, 4> keptMagic{'Q', 'W', 'A', 'V'};
/// The most bars a kept file holds (a scrubber wider than any screen).
constexpr std::uint32_t maxKeptBars = 65'536;
constexpr std::string_view bucketCountKey = "AudioScrubber.lastBucketCount";
/// The large player's scrubber spans the screen less its two 16-point margins.
constexpr double playerScrubberMargins = 32;

std::vector<float> failed(std::string_view message) {
    platform::console::print(message);
    return {};
}

/// The sum of |x| over `n` samples, in eight independent float lanes (so the
/// compiler can keep them in vector registers) added up in double at the end.
double sumOfMagnitudes(const float* x, std::size_t n) {
    std::array<float, 8> lanes{};
    std::size_t i = 0;
    for (; i + lanes.size() <= n; i += lanes.size()) {
        for (std::size_t k = 0; k < lanes.size(); ++k) lanes[k] += std::fabs(x[i + k]);
    }
    double sum = 0;
    for (float lane : lanes) sum += lane;
    for (; i < n; ++i) sum += std::fabs(x[i]);
    return sum;
}

/// The same for 16-bit samples, exactly: each is multiplied by its sign
/// (-1 or 1) and the products of 16-bit pairs added in 32 bits, a form the
/// compiler turns into one multiply-add instruction for eight samples.
/// |x| is at most 32,768, so 32,768 of them fit a signed 32-bit sum.
std::int64_t sumOfMagnitudes(const std::int16_t* x, std::size_t n) {
    std::int64_t sum = 0;
    while (n > 0) {
        const std::size_t block = std::min<std::size_t>(n, 32'768);
        std::int32_t part = 0;
        for (std::size_t i = 0; i < block; ++i) {
            const auto sign = static_cast<std::int16_t>((x[i] >> 15) | 1);
            part += std::int32_t{x[i]} * std::int32_t{sign};
        }
        sum += part;
        x += block;
        n -= block;
    }
    return sum;
}

/// A sink of decoded frames that appends to `values` each whole group of
/// `perBar` frames of the first channel's first `limit` frames, its mean
/// magnitude (a sample times `scale`) over 0.05, and counts the frames
/// decoded in `frames`.
template <class Sample>
auto barsOf(std::vector<float>& values, std::int64_t perBar, std::int64_t limit, std::int64_t& frames, double scale) {
    using Sum = decltype(sumOfMagnitudes(static_cast<const Sample*>(nullptr), 0));
    return [&values, &frames, perBar, limit, scale, sum = Sum{}, inGroup = std::int64_t{0}](
               const Sample* const* planes, std::uint32_t decoded) mutable {
        const Sample* samples = planes[0];
        const std::int64_t before = frames;
        frames += decoded;
        auto count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(limit - before, 0, decoded));
        while (count > 0) {
            const auto take = static_cast<std::uint32_t>(std::min<std::int64_t>(count, perBar - inGroup));
            sum += sumOfMagnitudes(samples, take);
            samples += take;
            count -= take;
            inGroup += take;
            if (inGroup == perBar) {
                const double mean = static_cast<double>(sum) * scale / static_cast<double>(perBar);
                values.push_back(static_cast<float>(mean) / fullBarMean);
                sum = 0;
                inGroup = 0;
            }
        }
    };
}

/// The bars of the file's first `limit` frames in groups of `perBar`; the
/// frames decoded are counted in `frames`. A 16-bit file's samples are
/// summed as the integers it holds (a float sample is the integer / 32768),
/// without converting them.
std::vector<float> reduce(platform::av::AudioFile& file, std::int64_t perBar, std::int64_t limit,
                          std::size_t expected, std::int64_t& frames) {
    std::vector<float> values;
    values.reserve(expected);
    frames = 0;
    if (file.fileFormat().commonFormat == platform::av::AudioCommonFormat::pcmFormatInt16) {
        file.readToEndAsInt16(barsOf<std::int16_t>(values, perBar, limit, frames, 1.0 / 32768.0));
    } else {
        file.readToEnd(barsOf<float>(values, perBar, limit, frames, 1.0));
    }
    return values;
}

/// FNV-1a, 32 bits.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t hash = 2166136261U;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619U;
    return hash;
}

/// Writes `value` at `at` of a buffer sized for it, and moves past it.
template <class T>
void put(std::vector<std::uint8_t>& out, std::size_t& at, T value) {
    std::memcpy(out.data() + at, &value, sizeof(T));
    at += sizeof(T);
}

template <class T>
bool take(const std::vector<std::uint8_t>& in, std::size_t& at, T& value) {
    if (in.size() - at < sizeof(T)) return false;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

/// The audio file's size and modification time, or nothing when it cannot
/// be read.
std::optional<std::pair<std::uint64_t, std::int64_t>> audioIdentity(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::pair{static_cast<std::uint64_t>(size),
                     static_cast<std::int64_t>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count())};
}

std::optional<std::vector<float>> readKept(const std::filesystem::path& kept, std::uint64_t audioSize,
                                           std::int64_t modified, int bucketCount) {
    std::ifstream in(kept, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // A valid file is a few kilobytes; one far larger is not read.
    constexpr std::streamoff limit = 64 + std::streamoff{maxKeptBars} * 4;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > limit) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const auto decoded = KeptWaveform::decode(bytes);
    if (!decoded || decoded->bucketCount != static_cast<std::uint32_t>(bucketCount) || decoded->audioSize != audioSize ||
        decoded->audioModified != modified) {
        return std::nullopt;
    }
    return decoded->values;
}

void writeKept(const std::filesystem::path& kept, const KeptWaveform& waveform) {
    const auto bytes = waveform.encoded();
    auto partial = kept;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, kept, error);
    if (error) std::filesystem::remove(partial, error);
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
        if (format->channelCount == 0) return failed("[AudioScrubber] Failed to initialize channel data");
        if (bucketCount <= 0) return {};
        const std::int64_t samplesPerBar = length / bucketCount;
        if (samplesPerBar <= 0) return {};

        // As the platform reads a file into a buffer of its stated length:
        // frames decoded beyond it are left out. The groups are those of the
        // frames read, so a file that states more frames than it decodes (an
        // MP3 counts its encoder's padding) is read again with the groups of
        // what it holds, unless those are the same.
        const auto expected = static_cast<std::size_t>(bucketCount);
        std::int64_t decoded = 0;
        auto values = reduce(file, samplesPerBar, length, expected, decoded);
        const std::int64_t frames = std::min(decoded, length);
        const std::int64_t perBar = frames / bucketCount;
        if (perBar <= 0) return {};
        if (perBar == samplesPerBar) return values;
        platform::av::AudioFile again(url);
        return reduce(again, perBar, frames, expected, decoded);
    } catch (const platform::Error& error) {
        return failed("[AudioScrubber] Failed to generate the samples: " + error.localizedDescription());
    }
}

std::string waveformFilePath(const std::string& audioPath) { return sdk::RecordingsService::keptWaveformFile(audioPath); }

std::vector<float> waveformSamples(const platform::URL& url, int bucketCount) {
    const std::filesystem::path audio = url.path();
    const std::filesystem::path kept = waveformFilePath(url.path());
    const auto identity = bucketCount > 0 ? audioIdentity(audio) : std::nullopt;
    if (identity) {
        if (auto values = readKept(kept, identity->first, identity->second, bucketCount)) return std::move(*values);
    }
    auto values = generateWaveformSamples(url, bucketCount);
    if (!identity || values.empty() || values.size() > maxKeptBars) return values;
    // Kept only when the audio did not change while it was read.
    if (audioIdentity(audio) != identity) return values;
    writeKept(kept, KeptWaveform{static_cast<std::uint32_t>(bucketCount), identity->first, identity->second, values});
    return values;
}

int preparedWaveformBucketCount() {
    if (const auto remembered = platform::UserDefaults::standard()->integer(bucketCountKey); remembered > 0) {
        return static_cast<int>(std::min<std::int64_t>(remembered, maxKeptBars));
    }
    // The scrubber's bars are 2 points wide with 1 point between them.
    const double width = platform::ui::Screen::bounds().size.width - playerScrubberMargins;
    return std::max(1, static_cast<int>(std::floor((width + 1) / 3)));
}

void rememberWaveformBucketCount(int bucketCount) {
    if (bucketCount <= 0) return;
    auto defaults = platform::UserDefaults::standard();
    if (defaults->integer(bucketCountKey) != bucketCount) defaults->set(platform::PropertyList(static_cast<std::int64_t>(bucketCount)), bucketCountKey);
}

void prepareWaveform(const platform::URL& url) {
    const int count = preparedWaveformBucketCount();
    platform::DispatchQueue::global(platform::DispatchQoS::utility).async([url, count] {
        waveformSamples(url, count);
    });
}

std::vector<std::uint8_t> KeptWaveform::encoded() const {
    std::vector<std::uint8_t> out(keptMagic.size() + sizeof(version) + sizeof(bucketCount) + sizeof(audioSize) +
                                  sizeof(audioModified) + sizeof(std::uint32_t) + values.size() * sizeof(float) +
                                  sizeof(std::uint32_t));
    std::memcpy(out.data(), keptMagic.data(), keptMagic.size());
    std::size_t at = keptMagic.size();
    put(out, at, version);
    put(out, at, bucketCount);
    put(out, at, audioSize);
    put(out, at, audioModified);
    put(out, at, static_cast<std::uint32_t>(values.size()));
    for (float v : values) put(out, at, v);
    put(out, at, checksum(out.data(), at));
    return out;
}

std::optional<KeptWaveform> KeptWaveform::decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < keptMagic.size() || !std::equal(keptMagic.begin(), keptMagic.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::size_t at = keptMagic.size();
    std::uint32_t fileVersion = 0, count = 0, sum = 0;
    KeptWaveform kept;
    if (!take(bytes, at, fileVersion) || fileVersion != version || !take(bytes, at, kept.bucketCount) ||
        !take(bytes, at, kept.audioSize) || !take(bytes, at, kept.audioModified) || !take(bytes, at, count) ||
        count == 0 || count > maxKeptBars || bytes.size() - at != std::size_t{count} * sizeof(float) + sizeof(sum)) {
        return std::nullopt;
    }
    kept.values.resize(count);
    for (auto& v : kept.values) {
        take(bytes, at, v);
        if (!std::isfinite(v) || v < 0) return std::nullopt;
    }
    const std::size_t body = at;
    take(bytes, at, sum);
    if (sum != checksum(bytes.data(), body)) return std::nullopt;
    return kept;
}

}  // namespace quorvo::player
