#pragma once
// The device's microphone: what a recorder hears. The host (`microphone
// FILE|tone HZ|silence`) and tests choose the input: a sound file (any
// format the audio layer reads; silence once it has been heard to its end),
// a steady tone, or silence (the default; a reset returns to it). The
// input is heard as time passes: a recorder asks for the samples from a
// position on, at its own rate, mono.
//
//   Microphone::useFile("speech.wav");          // throws AudioFileError when not audio
//   auto samples = Microphone::capture(12000, 0, 600);
//
// Threading: any thread (one lock).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::av {

class Microphone {
public:
    static void useSilence();
    /// A sine of `frequency` Hz at half of full scale.
    static void useTone(double frequency);
    /// Takes the file as the input; a file that cannot be read as audio
    /// throws AudioFileError and leaves the input as it was.
    static void useFile(const std::filesystem::path& path);

    /// `frames` mono samples at `sampleRate`, from frame `start` of the input.
    static std::vector<std::int16_t> capture(int sampleRate, std::size_t start, std::size_t frames);

    /// "silence", "tone 440 Hz" or "file NAME (N.N s)".
    static std::string describe();
};

}  // namespace platform::av
