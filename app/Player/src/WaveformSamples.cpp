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
#include <type_traits>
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

/// The most magnitude sums of small blocks kept while a file is read.
constexpr std::int64_t maxBlocks = std::int64_t{1} << 20;

/// One pass over the first channel: the bars of groups of `perBar` frames of
/// the first `limit` frames, and beside them the sums of blocks of
/// `blockFrames` frames, from which the bars of other groups are made when
/// the file decodes fewer frames than it states. Magnitudes are those of
/// samples times `scale`; `Sum` holds a sum of them as read.
template <class Sum>
struct Reduction {
    std::int64_t perBar = 0;
    std::int64_t limit = 0;
    std::int64_t blockFrames = 1;
    double scale = 1;
    std::vector<float> values;
    std::vector<double> blocks;
    std::int64_t frames = 0;  // decoded, counting those past `limit`
    Sum inGroupSum{};
    Sum inBlockSum{};
    std::int64_t inGroup = 0;
    std::int64_t inBlock = 0;

    float bar(double sum, std::int64_t count) const {
        return static_cast<float>(sum * scale / static_cast<double>(count)) / fullBarMean;
    }

    template <class Sample>
    void add(const Sample* samples, std::uint32_t decoded) {
        const std::int64_t before = frames;
        frames += decoded;
        auto count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(limit - before, 0, decoded));
        while (count > 0) {
            const auto take =
                static_cast<std::uint32_t>(std::min({std::int64_t{count}, perBar - inGroup, blockFrames - inBlock}));
            const auto part = sumOfMagnitudes(samples, take);
            inGroupSum += part;
            inBlockSum += part;
            samples += take;
            count -= take;
            inGroup += take;
            inBlock += take;
            if (inGroup == perBar) {
                values.push_back(bar(static_cast<double>(inGroupSum), perBar));
                inGroupSum = 0;
                inGroup = 0;
            }
            if (inBlock == blockFrames) endBlock();
        }
    }

    void endBlock() {
        blocks.push_back(static_cast<double>(inBlockSum));
        inBlockSum = 0;
        inBlock = 0;
    }

    /// The bars of `count` groups of the frames read, or nothing when those
    /// hold less than a frame a group. Where a group's end cuts a block, the
    /// block counts in proportion to its frames on each side.
    std::vector<float> barsOfFramesRead(int count) {
        if (inBlock > 0) endBlock();
        const std::int64_t kept = std::min(frames, limit);
        const std::int64_t each = kept / count;
        if (each <= 0) return {};
        if (each == perBar) return std::move(values);
        std::vector<double> before(blocks.size() + 1, 0.0);  // the sum of the blocks before each
        for (std::size_t j = 0; j < blocks.size(); ++j) before[j + 1] = before[j] + blocks[j];
        const auto sumBefore = [&](std::int64_t at) {
            const auto whole = static_cast<std::size_t>(at / blockFrames);
            const std::int64_t into = at % blockFrames;
            if (into == 0 || whole >= blocks.size()) return before[std::min(whole, blocks.size())];
            const std::int64_t inThisBlock = std::min(blockFrames, kept - static_cast<std::int64_t>(whole) * blockFrames);
            return before[whole] + blocks[whole] * static_cast<double>(into) / static_cast<double>(inThisBlock);
        };
        std::vector<float> regrouped;
        regrouped.reserve(static_cast<std::size_t>(count));
        double start = 0;
        for (int k = 1; k <= count; ++k) {
            const double end = sumBefore(k * each);
            regrouped.push_back(bar(end - start, each));
            start = end;
        }
        return regrouped;
    }
};

/// The bars of `bucketCount` groups of the frames the file holds, read in
/// one pass, with groups of `perBar` of the first `limit` frames first (the
/// stated length's). A 16-bit file's samples are summed as the integers it
/// holds (a float sample is the integer / 32768), without converting them.
template <class Sample>
std::vector<float> reduce(platform::av::AudioFile& file, std::int64_t perBar, std::int64_t limit, int bucketCount) {
    Reduction<decltype(sumOfMagnitudes(static_cast<const Sample*>(nullptr), 0))> r;
    r.perBar = perBar;
    r.limit = limit;
    // Blocks far smaller than a group (a 256th, in whole runs of 64 frames
    // once that long, so the sums run in full vectors), and not too many.
    std::int64_t blockFrames = perBar / 256;
    if (blockFrames >= 64) blockFrames -= blockFrames % 64;
    r.blockFrames = std::max({std::int64_t{1}, blockFrames, (limit + maxBlocks - 1) / maxBlocks});
    r.values.reserve(static_cast<std::size_t>(bucketCount));
    r.blocks.reserve(static_cast<std::size_t>((limit + r.blockFrames - 1) / r.blockFrames));
    const auto sink = [&r](const Sample* const* planes, std::uint32_t decoded) { r.add(planes[0], decoded); };
    if constexpr (std::is_same_v<Sample, std::int16_t>) {
        r.scale = 1.0 / 32768.0;
        file.readToEndAsInt16(sink);
    } else {
        file.readToEnd(sink);
    }
    return r.barsOfFramesRead(bucketCount);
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
        // frames read, so the bars of a file that states more frames than it
        // decodes (an MP3 counts its encoder's padding) are made again, from
        // the same pass, with the groups of what it holds.
        if (file.fileFormat().commonFormat == platform::av::AudioCommonFormat::pcmFormatInt16) {
            return reduce<std::int16_t>(file, samplesPerBar, length, bucketCount);
        }
        return reduce<float>(file, samplesPerBar, length, bucketCount);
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
