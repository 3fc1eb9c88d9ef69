/*
 * Holds one process-wide input, either silence, a sine or a decoded file, and hands out 16-bit
 * samples from it. The use... calls replace the input whole, while capture reads it at a frame
 * position the caller keeps, so no read position is stored here. A single mutex guards the input.
 * Samples decoded from a file are kept per rate, so a later capture at the same rate copies from
 * memory.
 */
#include "platform/av/Microphone.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::av {

namespace {

// A file is decoded once per rate a recorder asks for; a memo longer than
// this hears silence afterwards.
constexpr double longestFileSeconds = 3600;

struct Input {
    enum class Kind { silence, tone, file } kind = Kind::silence;
    double frequency = 0;
    std::filesystem::path path;
    double fileSeconds = 0;
    std::map<int, std::vector<std::int16_t>> decoded;  // by rate
};

std::mutex& inputMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold inputMutex() for as long as they use the reference. The object is never deleted, so
// the pointer held by the reset hook stays valid even while statics are destroyed at exit.
Input& input() {
    static Input* current = [] {
        auto* made = new Input;
        registerResetHook("platform.av.Microphone", [made] {
            std::lock_guard lock(inputMutex());
            *made = Input{};
        });
        return made;
    }();
    return *current;
}

}  // namespace

void Microphone::useSilence() {
    std::lock_guard lock(inputMutex());
    input() = Input{};
}

void Microphone::useTone(double frequency) {
    std::lock_guard lock(inputMutex());
    input() = Input{Input::Kind::tone, frequency, {}, 0, {}};
}

void Microphone::useFile(const std::filesystem::path& path) {
    // Decoded outside the lock: a recorder may be listening meanwhile.
    auto probe = decodeAudioFile(path, 8000, longestFileSeconds);
    if (probe.samples.empty()) throw AudioFileError("The file holds no audio: " + path.string());
    std::lock_guard lock(inputMutex());
    input() = Input{Input::Kind::file, 0, path, probe.duration(), {}};
    // Keeps the probe's samples, so a capture at 8000 Hz needs no second decode.
    input().decoded[8000] = std::move(probe.samples);
}

// Returns exactly the requested number of frames. The buffer starts as zeros, so whatever the
// input cannot fill, such as frames past a file's end, stays silent.
std::vector<std::int16_t> Microphone::capture(int sampleRate, std::size_t start, std::size_t frames) {
    std::vector<std::int16_t> out(frames, 0);
    if (sampleRate <= 0) return out;
    std::lock_guard lock(inputMutex());
    auto& in = input();
    switch (in.kind) {
        case Input::Kind::silence: break;
        case Input::Kind::tone:
            for (std::size_t i = 0; i < frames; ++i) {
                // The phase follows from the absolute position, so consecutive captures join
                // without a jump: at 8000 Hz, frame 8000 is t = 1 s whichever call asks for it.
                const double t = static_cast<double>(start + i) / sampleRate;
                out[i] = static_cast<std::int16_t>(std::lround(0.5 * 32767.0 * std::sin(2 * std::numbers::pi * in.frequency * t)));
            }
            break;
        case Input::Kind::file: {
            auto found = in.decoded.find(sampleRate);
            // The first capture at a new rate decodes under the lock, so other calls wait for it.
            // A failed decode is stored as an empty vector, so that rate stays silent without
            // another attempt until an input is chosen again.
            if (found == in.decoded.end()) {
                std::vector<std::int16_t> samples;
                try {
                    samples = decodeAudioFile(in.path, sampleRate, longestFileSeconds).samples;
                } catch (const Error&) {
                    // The file went away or changed since it was chosen: silence.
                }
                found = in.decoded.emplace(sampleRate, std::move(samples)).first;
            }
            const auto& samples = found->second;
            for (std::size_t i = 0; i < frames && start + i < samples.size(); ++i) out[i] = samples[start + i];
            break;
        }
    }
    return out;
}

std::string Microphone::describe() {
    std::lock_guard lock(inputMutex());
    const auto& in = input();
    switch (in.kind) {
        case Input::Kind::silence: return "silence";
        case Input::Kind::tone: return fmt::format("tone {:g} Hz", in.frequency);
        case Input::Kind::file: return fmt::format("file {} ({:.1f} s)", in.path.filename().string(), in.fileSeconds);
    }
    return {};
}

}  // namespace platform::av
