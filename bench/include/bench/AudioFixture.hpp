#pragma once
// A long recording for the waveform benchmarks: 16 kHz mono, a tone whose
// loudness varies like speech, `minutes` long, made once per format and
// length and kept in the temporary folder. A kept file is used again only
// when the note written beside it names the same format, length and maker
// and the file has the size noted and states the length asked for;
// otherwise it is made again (and the reason printed), so a stale or cut
// file is never timed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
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

inline std::filesystem::path longRecording(const AudioFormat& format, long minutes) {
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
            try {
                const auto stated = platform::av::AudioFile(platform::URL::fileURL(path.string())).length();
                // The encoders pad by up to a few frames of their own.
                if (std::llabs(stated - frames) > kAudioRate) why = "it states " + std::to_string(stated) + " frames";
            } catch (const std::exception& e) {
                why = std::string("it does not open (") + e.what() + ")";
            }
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
    }
    std::filesystem::rename(partial, path);
    std::ofstream(notePath) << noteFor(std::filesystem::file_size(path)) << "\n";
    return path;
}

}  // namespace bench
