#pragma once
// Speech to text on pocketsphinx with its US English model: recognised words
// with their times, from PCM or from an audio file (decoded with FFmpeg to
// 16 kHz mono). Pocketsphinx's headers stay private. Only US English has a
// model here; every other locale has no recogniser.
//
//   auto words = recognizeFile("call.m4a", "en-US");   // throws SpeechError
//   auto lines = groupIntoPhrases(words);                 // pauses of 1 s or more split
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/av/PCMAudio.hpp"

namespace platform::speech {

/// The band a recording's speech fills. A call that came through the
/// telephone network holds nothing above 4 kHz (it was sampled at 8 kHz),
/// whatever rate its file has; a memo from the phone's microphone holds the
/// whole band. The model was trained on the whole band, and on telephone
/// audio its scores are less sure, so that search needs a wider beam.
enum class SpeechBand { wide, telephone };

/// The band of mono 16 kHz PCM: `telephone` when the sound above 4.6 kHz is
/// less than 1/100,000 (-50 dB) of the whole (audio resampled from 8 kHz
/// holds about -62 dB there, recorded speech -30 dB and more); `wide`
/// otherwise, silence included.
SpeechBand speechBand(const av::PCMAudio& pcm);

/// The search the recogniser's decoder runs for audio of `band`, as
/// pocketsphinx's arguments beside the model's files, name and value. Both
/// run the lexicon tree pass alone (no second, flat-lexicon pass; the best
/// path through its lattice is kept) without silence removal (so that frame
/// numbers stay audio time). The whole band: at most 2,200 active HMMs a
/// frame and the three best Gaussians of each mixture. The telephone band:
/// at most 3,000 active HMMs, the four best Gaussians (the library's number)
/// and at most 10 words ending a frame, as fewer HMMs or Gaussians lose
/// words there. On recorded speech each hears more words right than the
/// library's defaults in under half their time (bench/transcripts measures
/// both bands, and a bare decoder with these).
const std::vector<std::pair<std::string, std::string>>& decoderSettings(SpeechBand band = SpeechBand::wide);

/// How many decoders the recogniser has made in this process, each a load
/// of the model (see decoderSettings): audio of the band the decoder was
/// made for, or without any sound, loads none.
std::size_t recognizerLoads();

/// A stretch of samples the recogniser decodes as one utterance: its first
/// sample and its length.
struct RecognitionPiece {
    std::size_t start = 0;
    std::size_t length = 0;
};

/// The pieces the recogniser decodes mono PCM at `recognitionSampleRate` in,
/// in order. The model normalises cepstra over a whole utterance ("-cmn
/// batch"), so each piece is given whole, and memory stays bounded however
/// long the audio is: a piece lasts at most a minute, and one that the audio
/// goes on after ends in the middle of the quietest 0.2 s of its last 10 s,
/// so that a word is not cut in two. A piece without any sound (peaks below
/// about -50 dBFS) is left out, as the model would find words in it.
std::vector<RecognitionPiece> recognitionPieces(const std::vector<std::int16_t>& samples);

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
