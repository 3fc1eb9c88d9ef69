// A 3-hour transcript of 5,000 lines (two speakers, a line every 2.16 s):
//  - PlainText: TranscriptionObject::plainText, the shared-file export;
//  - RowRoundTrip: insert into the migrated local database (a file in a
//    temporary folder, WAL) and fetch back, the transcript store's path;
// and speech recognition of recorded human speech, as a memo records it
// (recorded_16kHz: the clips' own 16 kHz) and as a call through the phone
// line reaches the recogniser (phone_line_8kHz: the clips at the telephone
// network's 8 kHz, stored by the line as its MP3 at 16 kHz and decoded):
//  - RecognitionBesideBareDecoder: the app's recogniser and the bare
//    pocketsphinx decoder with the app's settings for that audio's band, on
//    the same decoded samples in turns (the wrapper's cost), with their
//    real-time factors (processing time over audio time) and word error
//    rates;
//  - AppSettingsBesideLibraryDefaults: the bare decoder with the app's
//    settings beside the library's defaults (the choice's speed and
//    accuracy), each with its word error rate.
// Items per second count lines.
#include <benchmark/benchmark.h>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "bench/Paired.hpp"
#include "bench/TempDir.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/speech/RecordedSpeech.hpp"
#include "platform/speech/Recognition.hpp"
#include "platform/speech/WordErrorRate.hpp"
#include "bench/Options.hpp"

namespace {

using quorvo::sdk::TranscriptionObject;

const bench::Option linesOption("lines", 5'000, "lines of the 3-hour transcript");
constexpr double kSeconds = 3 * 3600.0;

TranscriptionObject threeHourTranscript() {
    TranscriptionObject o;
    o.uuid = "call-3h";
    o.status = quorvo::sdk::TranscriptionStatus::completed;
    quorvo::sdk::TranscriptionData d;
    d.transcriptionID = "tr-3h";
    d.callID = "call-3h";
    d.dateCreated = "2026-12-02T10:00:00Z";
    std::vector<quorvo::sdk::TranscriptionResult> lines;
    lines.reserve(static_cast<int>(linesOption.value()));
    const double step = kSeconds / static_cast<int>(linesOption.value());
    for (int i = 0; i < static_cast<int>(linesOption.value()); ++i) {
        lines.push_back({i * step, i % 2, "spk_" + std::to_string(i % 2), i * step + step * 0.9,
                         "line " + std::to_string(i) + " of the call, with some words spoken in it"});
    }
    d.transcriptions = std::move(lines);
    o.transcriptionData = d;
    o.tempTranscriptionData = d;
    return o;
}

void PlainText(benchmark::State& state) {
    const auto transcript = threeHourTranscript();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = transcript.plainText();
        bytes = text ? text->size() : 0;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int>(linesOption.value()));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PlainText)->Unit(benchmark::kMillisecond);

void RowRoundTrip(benchmark::State& state) {
    bench::TempDir dir("transcripts");
    auto queue = std::make_shared<platform::db::DatabaseQueue>(dir.file("db.sqlite"));
    quorvo::db::DatabaseManager::migrator().migrate(*queue);
    const auto transcript = threeHourTranscript();
    for (auto _ : state) {
        queue->write([&](platform::db::Database& db) { TranscriptionObject::insert(db, transcript); });
        auto back = queue->read([](platform::db::Database& db) { return TranscriptionObject::fetchOne(db, "call-3h"); });
        if (!back || back->transcriptionData != transcript.transcriptionData) state.SkipWithError("round trip lost data");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int>(linesOption.value()));
}
BENCHMARK(RowRoundTrip)->Unit(benchmark::kMillisecond);

// The bare pocketsphinx decoder, made anew before the runs, with one of two
// set-ups:
//  - appSettings: the app's for one band (platform::speech::decoderSettings,
//    the very list the recogniser is made with for audio of that band) and
//    the app's way of feeding it: the recogniser's pieces
//    (platform::speech::recognitionPieces) given whole, the words read from
//    the segments less fillers;
//  - libraryDefaults: as pocketsphinx_continuous runs it on a file: the
//    library's defaults, samples fed 2,048 at a time, utterances cut where
//    its voice detection says the speech ends.
// With the app's settings it is made once and, as the recogniser, starts a
// new stream for every piece; with the library's defaults it is made again
// for each clip (outside the timing).
class BareDecoder {
public:
    enum class Setup { appSettings, libraryDefaults };

    explicit BareDecoder(Setup setup, platform::speech::SpeechBand band = platform::speech::SpeechBand::wide)
        : setup_(setup) {
        err_set_logfp(nullptr);
        const std::string dir = "/usr/share/pocketsphinx/model/en-us";
        const std::string hmm = dir + "/en-us", lm = dir + "/en-us.lm.bin", dict = dir + "/cmudict-en-us.dict";
        std::vector<std::string> arguments{"bare", "-hmm", hmm, "-lm", lm, "-dict", dict, "-logfn", "/dev/null"};
        if (setup == Setup::appSettings) {
            for (const auto& [name, value] : platform::speech::decoderSettings(band)) {
                arguments.push_back(name);
                arguments.push_back(value);
            }
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        config_ = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
        decoder_ = config_ ? ps_init(config_) : nullptr;
    }
    ~BareDecoder() {
        if (decoder_) ps_free(decoder_);
        if (config_) cmd_ln_free_r(config_);
    }
    explicit operator bool() const { return decoder_ != nullptr; }
    /// Made again from its settings (the library's way to a fresh decoder);
    /// the app's settings need none: each piece starts a stream of its own.
    void reset() {
        if (setup_ == Setup::libraryDefaults) ps_reinit(decoder_, nullptr);
    }

    std::string decode(const std::vector<std::int16_t>& samples) {
        return setup_ == Setup::appSettings ? decodeInPieces(samples) : decodeByVoice(samples);
    }

private:
    std::string decodeInPieces(const std::vector<std::int16_t>& samples) {
        std::string text;
        for (const auto& [at, n] : platform::speech::recognitionPieces(samples)) {
            // A new stream for every piece, as the recogniser starts one: the
            // front end's noise estimate starts from the model's values.
            ps_start_stream(decoder_);
            ps_start_utt(decoder_);
            ps_process_raw(decoder_, samples.data() + at, n, FALSE, TRUE);
            ps_end_utt(decoder_);
            for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
                std::string word = ps_seg_word(seg);
                if (word.empty() || word.front() == '<' || word.front() == '[') continue;
                if (const auto paren = word.find('('); paren != std::string::npos && paren > 0) word.resize(paren);
                if (!text.empty()) text += ' ';
                text += word;
            }
        }
        return text;
    }

    std::string decodeByVoice(const std::vector<std::int16_t>& samples) {
        std::string text;
        auto take = [&] {
            if (const char* hyp = ps_get_hyp(decoder_, nullptr); hyp && *hyp) {
                if (!text.empty()) text += ' ';
                text += hyp;
            }
        };
        ps_start_utt(decoder_);
        bool inUtterance = false;
        for (std::size_t at = 0; at < samples.size(); at += 2048) {
            const std::size_t n = std::min<std::size_t>(2048, samples.size() - at);
            ps_process_raw(decoder_, samples.data() + at, n, FALSE, FALSE);
            const bool inSpeech = ps_get_in_speech(decoder_) != 0;
            if (inSpeech && !inUtterance) inUtterance = true;
            if (!inSpeech && inUtterance) {
                ps_end_utt(decoder_);
                take();
                ps_start_utt(decoder_);
                inUtterance = false;
            }
        }
        ps_end_utt(decoder_);
        if (inUtterance) take();
        return text;
    }

    Setup setup_;
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
};

/// How the speech reaches the recogniser.
enum class Input {
    recorded16kHz,  ///< the clips' own 16 kHz, as the phone's microphone hears
    phoneLine8kHz,  ///< at 8 kHz, as the telephone network carries a call, then the phone line's MP3
};

/// Recorded human speech (the LibriVox clips of Debian's
/// pocketsphinx-testdata, 25 s, 71 words said), decoded to 16 kHz samples
/// once, outside every timing, with the band each clip's audio fills.
/// Through the phone line a clip is first resampled to 8 kHz, then stored as
/// the line stores a call (its 16 kHz samples in an MP3) and decoded from
/// that file as the recogniser decodes it.
struct Speech {
    std::vector<platform::speech::RecordedUtterance> clips;
    std::vector<platform::av::PCMAudio> audio;
    std::vector<platform::speech::SpeechBand> bands;
    double seconds = 0;

    explicit Speech(Input input) : clips(platform::speech::recordedSpeech(platform::speech::SpeechCorpus::librivox)) {
        using namespace platform::av;
        constexpr int rate = platform::speech::recognitionSampleRate;
        bench::TempDir dir("speech");
        for (const auto& clip : clips) {
            if (input == Input::recorded16kHz) {
                audio.push_back(decodeAudioFile(clip.file, rate));
            } else {
                const auto narrow = dir.file(clip.id + "-8k.wav");
                const auto line = dir.file(clip.id + "-line.mp3");
                writeAudioFile(decodeAudioFile(clip.file, 8000), narrow, AudioFileFormat::wav);
                writeAudioFile(decodeAudioFile(narrow, rate), line, AudioFileFormat::mp3);
                audio.push_back(decodeAudioFile(line, rate));
            }
            bands.push_back(platform::speech::speechBand(audio.back()));
            seconds += audio.back().duration();
        }
    }
};

/// The bare decoders with the app's settings, one for each band.
struct BareDecoders {
    BareDecoder wide{BareDecoder::Setup::appSettings, platform::speech::SpeechBand::wide};
    BareDecoder telephone{BareDecoder::Setup::appSettings, platform::speech::SpeechBand::telephone};

    explicit operator bool() const { return wide && telephone; }
    BareDecoder& operator[](platform::speech::SpeechBand band) {
        return band == platform::speech::SpeechBand::telephone ? telephone : wide;
    }
};

/// The share of the clips' audio of the telephone band.
double telephoneShare(const Speech& speech) {
    double seconds = 0;
    for (std::size_t i = 0; i < speech.audio.size(); ++i) {
        if (speech.bands[i] == platform::speech::SpeechBand::telephone) seconds += speech.audio[i].duration();
    }
    return speech.seconds > 0 ? seconds / speech.seconds : 0;
}

/// One side of a recognition pair: every clip through `recognise` (the
/// clip's index to the words heard), timed; the score kept in `score`.
template <class Recognise>
double allClips(const Speech& speech, platform::speech::WordAlignment& score, Recognise&& recognise) {
    score = {};
    double busy = 0;
    for (std::size_t i = 0; i < speech.clips.size(); ++i) {
        std::string heard;
        busy += recognise(i, heard);
        score += platform::speech::alignWords(speech.clips[i].reference, heard);
    }
    return busy;
}

/// The bare decoder's time for clip `i` (the library's defaults made again first).
double bareClip(BareDecoder& decoder, const Speech& speech, std::size_t i, std::string& heard) {
    decoder.reset();
    return bench::secondsOf([&] { heard = decoder.decode(speech.audio[i].samples); });
}

// The app's recogniser (platform::speech::recognize) beside the bare decoder
// with the app's settings for the clip's band (told it: the recogniser
// measures the band itself, inside its time) and the same feeding, on the
// same decoded samples in turns: the wrapper's own cost. "ratio" is app time over bare time;
// "app_rtf" and "bare_rtf" processing time over audio time; "app_wer" and
// "bare_wer" the word error rates (alike when the wrapper changes nothing
// of the search); "model_load_s" the model's load, a recognition of the
// first clip that makes the decoder less the same once it is kept (left out
// when the decoder for the clips' band was there already); "telephone_share"
// the share of the audio heard as of the telephone band.
void RecognitionBesideBareDecoder(benchmark::State& state, Input input) {
    using namespace platform::speech;
    const Speech speech(input);
    if (speech.clips.empty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    // The model's load: a recognition of the first clip that makes the
    // recogniser's decoder (the process's first, or one of the other band's
    // after the other input's benchmark), less the same recognition once the
    // decoder is kept; none when the decoder was already there.
    const auto recogniseFirstClip = [&] {
        try {
            (void)recognize(speech.audio.front(), "en-US");
        } catch (const SpeechError&) {
        }
    };
    const std::size_t loadsBefore = recognizerLoads();
    const double firstRun = bench::secondsOf(recogniseFirstClip);
    const bool loadsModel = recognizerLoads() > loadsBefore;
    const double warmRun = bench::secondsOf(recogniseFirstClip);
    BareDecoders bare;
    if (!bare) {
        state.SkipWithError("the bare decoder could not be made");
        return;
    }
    // The recogniser's decoder for the clips' band is loaded before the
    // timing, as the bare ones are (each input's clips fill one band; a
    // recording of the other band would load that band's in its place).
    for (const auto band : {SpeechBand::wide, SpeechBand::telephone}) {
        const auto clip = std::find(speech.bands.begin(), speech.bands.end(), band);
        if (clip != speech.bands.end()) recognize(speech.audio[static_cast<std::size_t>(clip - speech.bands.begin())], "en-US");
    }
    WordAlignment appScore, bareScore;
    double appBusy = 0, bareBusy = 0;
    bench::runPaired(
        state,
        [&] {
            const double busy = allClips(speech, appScore, [&](std::size_t i, std::string& heard) {
                std::vector<TranscriptionSegment> words;
                const double seconds = bench::secondsOf([&] { words = recognize(speech.audio[i], "en-US"); });
                heard = joinedWords(words);
                return seconds;
            });
            appBusy += busy;
            return busy;
        },
        [&] {
            const double busy = allClips(speech, bareScore, [&](std::size_t i, std::string& heard) {
                return bareClip(bare[speech.bands[i]], speech, i, heard);
            });
            bareBusy += busy;
            return busy;
        });
    const double runs = static_cast<double>(state.iterations()) * speech.seconds;
    state.counters["app_rtf"] = appBusy / runs;
    state.counters["bare_rtf"] = bareBusy / runs;
    state.counters["app_wer"] = appScore.rate();
    state.counters["bare_wer"] = bareScore.rate();
    if (loadsModel) state.counters["model_load_s"] = firstRun - warmRun;
    state.counters["telephone_share"] = telephoneShare(speech);
}
const bench::Option pairs("pairs", 5, "pairs of recognitions of every clip in each speech benchmark", 1, 1000);

/// A speech benchmark registered for each input, named "benchmark/input".
void registerForEachInput(const char* benchmarkName, void (*run)(benchmark::State&, Input)) {
    for (const auto& [name, input] : {std::pair{"recorded_16kHz", Input::recorded16kHz},
                                      std::pair{"phone_line_8kHz", Input::phoneLine8kHz}}) {
        benchmark::RegisterBenchmark((std::string(benchmarkName) + "/" + name).c_str(), run, input)
            ->UseManualTime()
            ->Iterations(pairs.value())
            ->Unit(benchmark::kMillisecond);
    }
}

const bench::Registration recognition([] { registerForEachInput("RecognitionBesideBareDecoder", RecognitionBesideBareDecoder); });

// The choice of settings, apart from the wrapper: the bare decoder with the
// app's settings and feeding beside the bare decoder with the library's
// defaults (second pass on, utterances cut at voice detection), on the same
// decoded samples in turns. "ratio" is the app's settings' time over the
// defaults'; "app_settings_rtf"/"defaults_rtf" and
// "app_settings_wer"/"defaults_wer" their speed and accuracy.
void AppSettingsBesideLibraryDefaults(benchmark::State& state, Input input) {
    using namespace platform::speech;
    const Speech speech(input);
    if (speech.clips.empty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    BareDecoders chosen;
    BareDecoder defaults(BareDecoder::Setup::libraryDefaults);
    if (!chosen || !defaults) {
        state.SkipWithError("a bare decoder could not be made");
        return;
    }
    WordAlignment chosenScore, defaultsScore;
    double chosenBusy = 0, defaultsBusy = 0;
    bench::runPaired(
        state,
        [&] {
            const double busy = allClips(speech, chosenScore, [&](std::size_t i, std::string& heard) {
                return bareClip(chosen[speech.bands[i]], speech, i, heard);
            });
            chosenBusy += busy;
            return busy;
        },
        [&] {
            const double busy = allClips(speech, defaultsScore, [&](std::size_t i, std::string& heard) {
                return bareClip(defaults, speech, i, heard);
            });
            defaultsBusy += busy;
            return busy;
        });
    const double runs = static_cast<double>(state.iterations()) * speech.seconds;
    state.counters["app_settings_rtf"] = chosenBusy / runs;
    state.counters["defaults_rtf"] = defaultsBusy / runs;
    state.counters["app_settings_wer"] = chosenScore.rate();
    state.counters["defaults_wer"] = defaultsScore.rate();
    state.counters["telephone_share"] = telephoneShare(speech);
}
const bench::Registration settings(
    [] { registerForEachInput("AppSettingsBesideLibraryDefaults", AppSettingsBesideLibraryDefaults); });

}  // namespace
