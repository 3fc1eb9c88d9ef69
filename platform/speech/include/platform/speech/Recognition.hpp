#pragma once
// Speech to text on pocketsphinx with its US English model: recognised words
// with their times, from PCM or from an audio file (decoded with FFmpeg to
// 16 kHz mono). Pocketsphinx's headers stay private. Only US English has a
// model here; every other locale has no recogniser.
//
//   auto words = recognizeFile("call.m4a", "en-US");   // throws SpeechError
//   auto lines = groupIntoPhrases(words);                 // pauses of 1 s or more split
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/av/PCMAudio.hpp"

namespace platform::speech {

/// The search the recogniser's decoder runs, as pocketsphinx's arguments
/// beside the model's files, name and value: the lexicon tree pass alone (no
/// second, flat-lexicon pass), at most 3,000 active HMMs a frame, no silence
/// removal (so that frame numbers stay audio time). On recorded speech this
/// hears as many words right as the library's defaults, in about half their
/// time (bench/transcripts measures both, and a bare decoder with these).
const std::vector<std::pair<std::string, std::string>>& decoderSettings();

/// One recognised word: text, start and length in seconds from the start.
struct TranscriptionSegment {
    std::string substring;
    double timestamp = 0;
    double duration = 0;

    friend bool operator==(const TranscriptionSegment&, const TranscriptionSegment&) = default;
};

/// A recognition failure with the recogniser's code: `noSpeechCode` when
/// the audio holds no recognisable speech, `audioCode` when the file is not
/// readable audio, `recognizerCode` when the recogniser cannot run.
class SpeechError : public std::runtime_error {
public:
    static constexpr int noSpeechCode = 203;
    static constexpr int audioCode = 1101;
    static constexpr int recognizerCode = 1700;

    SpeechError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

/// The sample rate the recogniser takes.
inline constexpr int recognitionSampleRate = 16000;

/// Whether a recogniser exists for the locale identifier ("en-US", "en_US").
bool supportsLocale(std::string_view locale);

/// The words of mono PCM at `recognitionSampleRate`, in order. Throws
/// SpeechError (no speech, wrong format, unsupported locale, no model).
std::vector<TranscriptionSegment> recognize(const av::PCMAudio& pcm, std::string_view locale);

/// The words of an audio file: decoded with FFmpeg, then recognised.
std::vector<TranscriptionSegment> recognizeFile(const std::filesystem::path& file, std::string_view locale);

/// A run of words spoken without a pause of `pause` seconds or more.
struct Phrase {
    double start = 0;
    double end = 0;
    std::string text;
};

/// Groups words in order: a word joins the open phrase when it starts less
/// than `pause` after the end of the phrase's last word; the phrase ends at
/// its last word's end. No words give no phrases.
std::vector<Phrase> groupIntoPhrases(const std::vector<TranscriptionSegment>& segments, double pause = 1.0);

}  // namespace platform::speech
