#pragma once
// Recorded human speech with the words said in it: the clips of Debian's
// pocketsphinx-testdata (scripts/setup installs it), read from their
// reference files. Tests, benchmarks and the sandbox's spoken recordings
// use them wherever the words heard matter; synthetic voice is not heard
// well enough by the US English model to check a word.
//
//   for (const auto& clip : recordedSpeech(SpeechCorpus::librivox))
//       alignWords(clip.reference, text(recognizeFile(clip.file, "en-US")));
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::speech {

/// Where Debian's pocketsphinx-testdata puts its test data.
#ifdef QUORVO_SPEECH_TESTDATA
inline constexpr std::string_view speechTestDataDirectory = QUORVO_SPEECH_TESTDATA;
#else
inline constexpr std::string_view speechTestDataDirectory = "/usr/share/pocketsphinx/test/data";
#endif

/// One clip: its identifier, its WAV file (16 kHz mono) and the words said.
struct RecordedUtterance {
    std::string id;
    std::filesystem::path file;
    std::string reference;
};

enum class SpeechCorpus {
    /// Five sentences of a LibriVox reading (Sense and Sensibility), 25 s, 71 words.
    librivox,
    /// Five short utterances of playing cards ("ten of clubs"), 10 s, 21 words.
    cards,
};

/// The corpus's clips in the order of its reference file; empty when the
/// test data is not installed.
std::vector<RecordedUtterance> recordedSpeech(SpeechCorpus corpus,
                                              const std::filesystem::path& root = speechTestDataDirectory);

/// Reads a reference file of lines "<s> words said </s> (id)": each line
/// whose clip `folder`/id.wav exists gives one utterance, with the words
/// between the markers. Lines without an identifier are skipped.
std::vector<RecordedUtterance> readSpeechReferences(const std::filesystem::path& referenceFile,
                                                    const std::filesystem::path& folder);

/// What the bare `pocketsphinx_continuous` program (Debian's pocketsphinx,
/// its default model and settings, a new process) hears in a 16 kHz mono WAV
/// file: its utterances joined by spaces; nothing when the program is not
/// installed or fails. The baseline the recogniser's paths are held to.
std::optional<std::string> bareDecoderHypothesis(const std::filesystem::path& wav);

/// The words of recognised segments' texts, joined by single spaces.
template <class Segments>
std::string joinedWords(const Segments& segments) {
    std::string text;
    for (const auto& segment : segments) {
        if (!text.empty()) text += ' ';
        text += segment.substring;
    }
    return text;
}

}  // namespace platform::speech
