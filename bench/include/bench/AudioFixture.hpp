#pragma once
// A long recording for the waveform benchmarks: 16 kHz mono, a tone whose
// loudness varies like speech, `minutes` long, made once per format and
// length and kept in the temporary folder. A kept file is used again only
// when the note written beside it names the same format, length and maker,
// the file has the size noted, begins as its format's files begin, and
// decodes, to its end, into 16 kHz mono audio of the length asked for (what
// its header states is not trusted: a file cut in half may keep a header
// that names the whole length); otherwise it is made again (and the reason
// printed), so a stale, cut or foreign file is never timed. A file that
// cannot be made stops the program with a message and status 2.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioFileWriter.hpp"

namespace bench {

struct AudioFormat {
    platform::av::AudioFileFormat type;
    const char* extension;
    int bitRate;
};

inline constexpr int kAudioRate = 16000;

/// Why `path` is not a whole `frames`-frame 16 kHz mono recording in
/// `format`, from its first bytes and a decode to its end ("" when it is).
inline std::string whyNotRecording(const std::filesystem::path& path, const AudioFormat& format,
                                   std::int64_t frames) {
    char head[12] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    const std::string_view begins(head, sizeof head);
    const std::string_view extension = format.extension;
    const bool formatMatches =
        extension == "wav"   ? begins.substr(0, 4) == "RIFF" && begins.substr(8, 4) == "WAVE"
        : extension == "m4a" ? begins.substr(4, 4) == "ftyp"
        : extension == "mp3" ? begins.substr(0, 3) == "ID3" ||
                                   (static_cast<unsigned char>(head[0]) == 0xff &&
                                    (static_cast<unsigned char>(head[1]) & 0xe0) == 0xe0)
                             : false;
    if (!formatMatches) return std::string("it does not begin as a ") + format.extension + " file does";
    try {
        platform::av::AudioFile file(platform::URL::fileURL(path.string()));
        if (file.processingFormat().sampleRate != kAudioRate || file.processingFormat().channelCount != 1) {
            return "it is not 16 kHz mono";
        }
        platform::av::AudioPCMBuffer buffer(file.processingFormat(), 1 << 16);
        std::int64_t decoded = 0;
        while (file.read(buffer), buffer.frameLength > 0) decoded += buffer.frameLength;
        // The encoders pad by up to a few frames of their own.
        if (std::llabs(decoded - frames) > kAudioRate) {
            return "it decodes to " + std::to_string(decoded) + " frames of the " + std::to_string(frames) + " asked for";
        }
    } catch (const std::exception& e) {
        return std::string("it does not decode (") + e.what() + ")";
    }
    return "";
}

inline std::filesystem::path madeRecording(const AudioFormat& format, long minutes) {
    // Bumped when what is written changes.
    constexpr int kMaker = 2;
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvo-bench-audio-" + std::to_string(minutes) + "min." + format.extension);
    const auto notePath = std::filesystem::path(path.string() + ".made");
    const std::int64_t frames = std::int64_t{minutes} * 60 * kAudioRate;
    const auto noteFor = [&](std::uintmax_t size) {
        std::ostringstream out;
        out << "maker " << kMaker << " format " << format.extension << " rate " << kAudioRate << " bitrate "
            << format.bitRate << " frames " << frames << " size " << size;
        return out.str();
    };
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::string why;
        std::string note;
        std::getline(std::ifstream(notePath), note);
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || note != noteFor(size)) {
            why = "its note does not match";
        } else {
            why = whyNotRecording(path, format, frames);
        }
        if (why.empty()) return path;
        std::fprintf(stderr, "making %s again: %s\n", path.c_str(), why.c_str());
    }
    const auto partial = std::filesystem::path(path.string() + ".partial");
    {
        platform::av::AudioFileWriter writer(partial, format.type, kAudioRate, 1, format.bitRate);
        std::vector<float> second(kAudioRate);
        for (long s = 0; s < minutes * 60; ++s) {
            const double loudness = 0.05 + 0.4 * std::fabs(std::sin(static_cast<double>(s) * 0.7));
            for (int i = 0; i < kAudioRate; ++i) {
                second[i] = static_cast<float>(loudness * std::sin(2 * std::numbers::pi * 220 * i / kAudioRate));
            }
            const float* planes[] = {second.data()};
            writer.write(planes, second.size());
        }
        writer.finish();
        std::filesystem::rename(partial, path);
        std::ofstream(notePath) << noteFor(std::filesystem::file_size(path)) << "\n";
    }
    if (const auto why = whyNotRecording(path, format, frames); !why.empty()) {
        throw std::runtime_error("the recording just made, " + path.string() + ", is not usable: " + why);
    }
    return path;
}

/// The recording (see madeRecording); one that can be neither used again
/// nor made stops the program with a message and status 2.
inline std::filesystem::path longRecording(const AudioFormat& format, long minutes) {
    try {
        return madeRecording(format, minutes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no %ld-minute %s recording to time: %s\n", minutes, format.extension, e.what());
        std::exit(2);
    }
}

}  // namespace bench
