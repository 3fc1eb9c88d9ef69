#include "platform/speech/Recognition.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/av/AudioFileReader.hpp"
#include "platform/core/LateLibrary.hpp"

namespace platform::speech {
namespace {
// Pocketsphinx is opened by the first recognition rather than at the
// program's start: with sphinxbase and the linear-algebra and Fortran
// run-time libraries it brings, it is six shared libraries that most runs
// never use.
#define QUORVO_POCKETSPHINX_FUNCTIONS(X) \
    X(err_set_logfp) \
    X(cmd_ln_parse_r) \
    X(cmd_ln_free_r) \
    X(ps_args) \
    X(ps_init) \
    X(ps_free) \
    X(ps_start_stream) \
    X(ps_start_utt) \
    X(ps_process_raw) \
    X(ps_end_utt) \
    X(ps_seg_iter) \
    X(ps_seg_next) \
    X(ps_seg_word) \
    X(ps_seg_frames)

struct PocketSphinx {
#define QUORVO_SPHINX_POINTER(name) decltype(&::name) name = nullptr;
    QUORVO_POCKETSPHINX_FUNCTIONS(QUORVO_SPHINX_POINTER)
#undef QUORVO_SPHINX_POINTER
};

LateFunctions<PocketSphinx> pocketSphinxLibrary("libpocketsphinx.so.3", [](PocketSphinx& l) {
#define QUORVO_SPHINX_SYMBOL(name) LateSymbol{#name, slot(l.name)},
    return std::vector<LateSymbol>{QUORVO_POCKETSPHINX_FUNCTIONS(QUORVO_SPHINX_SYMBOL)};
#undef QUORVO_SPHINX_SYMBOL
});

/// The library, opened once (the calls are made under the recognizer's
/// lock); null when it cannot be opened.
const PocketSphinx* pocketSphinx() {
    auto library = pocketSphinxLibrary.get();
    return library ? *library : nullptr;
}


#ifndef QUORVO_POCKETSPHINX_MODEL
#define QUORVO_POCKETSPHINX_MODEL "/usr/share/pocketsphinx/model/en-us"
#endif

constexpr std::string_view modelDirectory = QUORVO_POCKETSPHINX_MODEL;
constexpr double secondsPerFrame = 0.01;  // pocketsphinx's default frame rate, 100 per second
constexpr int silencePeak = 100;          // of 32767

/// One decoder for the process, made with the search of the band it last
/// heard: each decoder holds its own copy of the model (about 0.4 s to load
/// and 90 MB), so a recording of the other band frees it and loads that
/// band's. Pocketsphinx decoders are not thread-safe: each recognition holds
/// the lock.
struct Recognizer {
    std::mutex mutex;
    ps_decoder_t* decoder = nullptr;
    SpeechBand band = SpeechBand::wide;
    std::array<bool, 2> failed{};  // a band whose decoder could not be made is not tried again
    std::size_t loads = 0;         // decoders made

    ps_decoder_t* get(SpeechBand wanted) {
        if (decoder && band == wanted) return decoder;
        const auto index = static_cast<std::size_t>(wanted);
        if (failed[index]) return nullptr;
        const auto* sphinx = pocketSphinx();
        if (!sphinx) return nullptr;
        if (decoder) {
            sphinx->ps_free(decoder);
            decoder = nullptr;
        }
        sphinx->err_set_logfp(nullptr);  // the library's chatter stays off the console
        const std::string dir(modelDirectory);
        const std::string hmm = dir + "/en-us";
        const std::string lm = dir + "/en-us.lm.bin";
        const std::string dict = dir + "/cmudict-en-us.dict";
        std::vector<std::string> arguments{"recognizer", "-hmm", hmm, "-lm", lm, "-dict", dict, "-logfn", "/dev/null"};
        for (const auto& [name, value] : decoderSettings(wanted)) {
            arguments.push_back(name);
            arguments.push_back(value);
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        cmd_ln_t* config = sphinx->cmd_ln_parse_r(nullptr, sphinx->ps_args(), static_cast<int32>(argv.size()),
                                                  argv.data(), TRUE);
        decoder = config ? sphinx->ps_init(config) : nullptr;
        if (decoder) ++loads;
        if (config) sphinx->cmd_ln_free_r(config);  // the decoder keeps its own reference
        band = wanted;
        failed[index] = decoder == nullptr;
        return decoder;
    }
};

Recognizer& recognizer() {
    static Recognizer* shared = new Recognizer();  // lives for the process
    return *shared;
}

/// "en-US", "en_US", "EN-us" -> "en-us".
std::string normalised(std::string_view locale) {
    std::string out(locale);
    std::replace(out.begin(), out.end(), '_', '-');
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

/// Filler and silence entries of the model's dictionary, not words.
bool isFiller(std::string_view word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word == "<sil>";
}

/// "word(2)" (an alternative pronunciation) -> "word".
std::string spelling(std::string_view word) {
    if (auto paren = word.find('('); paren != std::string_view::npos && paren > 0) word = word.substr(0, paren);
    return std::string(word);
}

}  // namespace

SpeechBand speechBand(const av::PCMAudio& pcm) {
    // A windowed-sinc high-pass at 4.6 kHz (63 taps, Hamming window: 4.1 to
    // 5.1 kHz is its transition), over every other sample: enough for an
    // energy that separates the bands by 20 dB on either side of the limit.
    constexpr int taps = 63;
    constexpr double cutoff = 4600.0 / (recognitionSampleRate / 2.0);
    static const std::array<float, taps> highPass = [] {
        std::array<float, taps> h{};
        const double pi = std::acos(-1.0);
        for (int n = 0; n < taps; ++n) {
            const double m = n - (taps - 1) / 2.0;
            const double lowPass = m == 0 ? cutoff : std::sin(pi * cutoff * m) / (pi * m);
            const double window = 0.54 - 0.46 * std::cos(2 * pi * n / (taps - 1));
            h[static_cast<std::size_t>(n)] = static_cast<float>(((m == 0 ? 1.0 : 0.0) - lowPass) * window);
        }
        return h;
    }();
    const auto& x = pcm.samples;
    double whole = 0, high = 0;
    for (std::size_t i = taps; i < x.size(); i += 2) {
        float y = 0;
        for (std::size_t k = 0; k < taps; ++k) y += highPass[k] * static_cast<float>(x[i - k]);
        high += static_cast<double>(y) * y;
        whole += static_cast<double>(x[i]) * x[i];
    }
    return whole > 0 && high < 1e-5 * whole ? SpeechBand::telephone : SpeechBand::wide;
}

const std::vector<std::pair<std::string, std::string>>& decoderSettings(SpeechBand band) {
    static const std::vector<std::pair<std::string, std::string>> wide{
        {"-remove_silence", "no"}, {"-fwdflat", "no"}, {"-bestpath", "yes"}, {"-maxhmmpf", "2200"}, {"-topn", "3"}};
    static const std::vector<std::pair<std::string, std::string>> telephone{
        {"-remove_silence", "no"}, {"-fwdflat", "no"}, {"-bestpath", "yes"}, {"-maxhmmpf", "3000"}, {"-topn", "4"}, {"-maxwpf", "10"}};
    return band == SpeechBand::telephone ? telephone : wide;
}

std::vector<RecognitionPiece> recognitionPieces(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t longest = 60 * recognitionSampleRate;
    constexpr std::size_t searched = 10 * recognitionSampleRate;  // the last 10 s of a piece that goes on
    constexpr std::size_t frame = recognitionSampleRate / 100;     // 10 ms
    constexpr std::size_t pause = 20;                              // frames: 0.2 s
    std::vector<RecognitionPiece> pieces;
    for (std::size_t at = 0; at < samples.size();) {
        std::size_t n = std::min(longest, samples.size() - at);
        if (n == longest && at + n < samples.size()) {
            // The quietest 0.2 s of the piece's last 10 s (its sum of squares
            // over 10 ms frames): the piece ends in its middle.
            const std::size_t from = at + longest - searched;
            std::vector<double> energy(searched / frame);
            for (std::size_t f = 0; f < energy.size(); ++f) {
                for (std::size_t i = from + f * frame; i < from + (f + 1) * frame; ++i) {
                    energy[f] += static_cast<double>(samples[i]) * samples[i];
                }
            }
            double window = 0;
            for (std::size_t f = 0; f < pause; ++f) window += energy[f];
            double quietest = window;
            std::size_t best = 0;
            for (std::size_t f = pause; f < energy.size(); ++f) {
                window += energy[f] - energy[f - pause];
                if (window < quietest) {
                    quietest = window;
                    best = f + 1 - pause;
                }
            }
            n = longest - searched + (best + pause / 2) * frame;
        }
        const auto [low, high] = std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                     samples.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (std::max(-static_cast<int>(*low), static_cast<int>(*high)) >= silencePeak) pieces.push_back({at, n});
        at += n;
    }
    return pieces;
}

std::size_t recognizerLoads() {
    auto& shared = recognizer();
    std::lock_guard lock(shared.mutex);
    return shared.loads;
}

bool supportsLocale(std::string_view locale) { return normalised(locale) == "en-us"; }

std::vector<TranscriptionSegment> recognize(const av::PCMAudio& pcm, std::string_view locale) {
    if (!supportsLocale(locale)) {
        throw SpeechError(SpeechError::recognizerCode, fmt::format("No recognizer for the locale {}", locale));
    }
    if (pcm.channels != 1 || pcm.sampleRate != recognitionSampleRate) {
        throw SpeechError(SpeechError::audioCode, "The audio must be 16 kHz mono");
    }
    if (pcm.samples.empty()) throw SpeechError(SpeechError::noSpeechCode, "No speech detected");

    // Audio without a sound to decode loads no model, nor makes the decoder
    // give way to another band's: it has nothing to hear.
    const auto pieces = recognitionPieces(pcm.samples);
    if (pieces.empty()) throw SpeechError(SpeechError::noSpeechCode, "No speech detected");
    const SpeechBand band = speechBand(pcm);
    auto& shared = recognizer();
    std::lock_guard lock(shared.mutex);
    ps_decoder_t* ps = shared.get(band);
    if (!ps) throw SpeechError(SpeechError::recognizerCode, "The speech model could not be loaded");
    const auto* sphinx = pocketSphinx();  // opened: the decoder was made with it
    // Silence detection is off so that frame numbers stay audio time; times
    // are offset by the piece's start.
    std::vector<TranscriptionSegment> words;
    for (const auto& [at, n] : pieces) {
        // A new stream for every piece: the front end's noise estimate and the
        // other channel state it adapts as it listens start from the model's
        // values, so the same audio gives the same words and times whatever
        // the decoder heard before; frame numbers count from the piece.
        if (sphinx->ps_start_stream(ps) < 0 || sphinx->ps_start_utt(ps) < 0) throw SpeechError(SpeechError::recognizerCode, "The recognizer did not start");
        if (sphinx->ps_process_raw(ps, pcm.samples.data() + at, n, FALSE, TRUE) < 0) {
            sphinx->ps_end_utt(ps);
            throw SpeechError(SpeechError::recognizerCode, "The recognizer failed");
        }
        sphinx->ps_end_utt(ps);
        const double offset = static_cast<double>(at) / recognitionSampleRate;
        const double limit = static_cast<double>(at + n) / recognitionSampleRate;
        for (ps_seg_t* seg = sphinx->ps_seg_iter(ps); seg; seg = sphinx->ps_seg_next(seg)) {
            const char* word = sphinx->ps_seg_word(seg);
            if (!word || isFiller(word)) continue;
            int start = 0, end = 0;
            sphinx->ps_seg_frames(seg, &start, &end);
            const double from = offset + start * secondsPerFrame;
            const double to = std::min(limit, offset + (end + 1) * secondsPerFrame);
            if (to <= from) continue;
            words.push_back({spelling(word), from, to - from});
        }
    }
    if (words.empty()) throw SpeechError(SpeechError::noSpeechCode, "No speech detected");
    return words;
}

std::vector<TranscriptionSegment> recognizeFile(const std::filesystem::path& file, std::string_view locale) {
    if (!supportsLocale(locale)) {
        throw SpeechError(SpeechError::recognizerCode, fmt::format("No recognizer for the locale {}", locale));
    }
    av::PCMAudio pcm;
    try {
        pcm = av::decodeAudioFile(file, recognitionSampleRate);
    } catch (const av::AudioFileError& error) {
        throw SpeechError(SpeechError::audioCode, error.what());
    }
    return recognize(pcm, locale);
}

std::vector<Phrase> groupIntoPhrases(const std::vector<TranscriptionSegment>& segments, double pause) {
    std::vector<Phrase> phrases;
    if (segments.empty()) return phrases;
    Phrase open{segments[0].timestamp, segments[0].timestamp + segments[0].duration, segments[0].substring};
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const auto& current = segments[i];
        const auto& next = segments[i + 1];
        if (next.timestamp < current.timestamp + current.duration + pause) {
            open.text += ' ';
            open.text += next.substring;
            open.end = next.timestamp + next.duration;
        } else {
            phrases.push_back(std::move(open));
            open = Phrase{next.timestamp, next.timestamp + next.duration, next.substring};
        }
    }
    phrases.push_back(std::move(open));
    return phrases;
}

}  // namespace platform::speech
