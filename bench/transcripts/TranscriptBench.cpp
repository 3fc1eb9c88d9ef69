// A 3-hour transcript of 5,000 lines (two speakers, a line every 2.16 s):
//  - PlainText: TranscriptionObject::plainText, the shared-file export;
//  - RowRoundTrip: insert into the migrated local database (a file in a
//    temporary folder, WAL) and fetch back, the transcript store's path;
// and speech recognition of recorded human speech:
//  - RecognitionBesideBareDecoder: the app's path (FFmpeg decode plus the
//    recogniser) and the bare pocketsphinx decoder as its program runs, on
//    the same clips in turns, with their real-time factors (processing time
//    over audio time) and word error rates.
// Items per second count lines.
#include <benchmark/benchmark.h>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "bench/Paired.hpp"
#include "bench/TempDir.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/speech/RecordedSpeech.hpp"
#include "platform/speech/Recognition.hpp"
#include "platform/speech/WordErrorRate.hpp"

namespace {

using quorvo::sdk::TranscriptionObject;

constexpr int kLines = 5'000;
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
    lines.reserve(kLines);
    const double step = kSeconds / kLines;
    for (int i = 0; i < kLines; ++i) {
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
    state.SetItemsProcessed(state.iterations() * kLines);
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
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(RowRoundTrip)->Unit(benchmark::kMillisecond);

// The bare decoder as pocketsphinx_continuous runs it on a file: the
// library's defaults, samples fed 2,048 at a time, utterances cut where its
// voice detection says the speech ends; made anew for each clip (outside the
// timing), as each run of the program is a new process.
class BareDecoder {
public:
    BareDecoder() {
        err_set_logfp(nullptr);
        const std::string dir = "/usr/share/pocketsphinx/model/en-us";
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (dir + "/en-us").c_str(), "-lm",
                              (dir + "/en-us.lm.bin").c_str(), "-dict", (dir + "/cmudict-en-us.dict").c_str(),
                              "-logfn", "/dev/null", nullptr);
        decoder_ = config_ ? ps_init(config_) : nullptr;
    }
    ~BareDecoder() {
        if (decoder_) ps_free(decoder_);
        if (config_) cmd_ln_free_r(config_);
    }
    explicit operator bool() const { return decoder_ != nullptr; }
    void reset() { ps_reinit(decoder_, nullptr); }

    std::string decode(const std::vector<std::int16_t>& samples) {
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

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
};

// Recorded human speech (the LibriVox clips of Debian's pocketsphinx-testdata,
// 25 s, 71 words said) through the app's path (FFmpeg decode of the WAV and
// the recogniser) beside the bare decoder on the same clips, in turns:
// "ratio" is app time over bare time; "app_rtf" and "bare_rtf" processing
// time over audio time; "app_wer" and "bare_wer" the word error rates;
// "model_load_s" the first recognition's extra time (the model is then kept).
void RecognitionBesideBareDecoder(benchmark::State& state) {
    using namespace platform::speech;
    const auto clips = recordedSpeech(SpeechCorpus::librivox);
    if (clips.empty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    std::vector<std::vector<std::int16_t>> samples;
    double audioSeconds = 0;
    for (const auto& clip : clips) {
        samples.push_back(platform::av::decodeAudioFile(clip.file, recognitionSampleRate).samples);
        audioSeconds += static_cast<double>(samples.back().size()) / recognitionSampleRate;
    }
    const double firstRun = bench::secondsOf([&] { recognizeFile(clips[0].file, "en-US"); });
    const double warmRun = bench::secondsOf([&] { recognizeFile(clips[0].file, "en-US"); });
    BareDecoder bare;
    if (!bare) {
        state.SkipWithError("the bare decoder could not be made");
        return;
    }
    WordAlignment appScore, bareScore;
    double appBusy = 0, bareBusy = 0;
    bench::runPaired(
        state,
        [&] {
            appScore = {};
            double busy = 0;
            for (const auto& clip : clips) {
                std::vector<TranscriptionSegment> words;
                busy += bench::secondsOf([&] { words = recognizeFile(clip.file, "en-US"); });
                appScore += alignWords(clip.reference, joinedWords(words));
            }
            appBusy += busy;
            return busy;
        },
        [&] {
            bareScore = {};
            double busy = 0;
            for (std::size_t i = 0; i < clips.size(); ++i) {
                bare.reset();
                std::string heard;
                busy += bench::secondsOf([&] { heard = bare.decode(samples[i]); });
                bareScore += alignWords(clips[i].reference, heard);
            }
            bareBusy += busy;
            return busy;
        });
    const double runs = static_cast<double>(state.iterations()) * audioSeconds;
    state.counters["app_rtf"] = appBusy / runs;
    state.counters["bare_rtf"] = bareBusy / runs;
    state.counters["app_wer"] = appScore.rate();
    state.counters["bare_wer"] = bareScore.rate();
    state.counters["model_load_s"] = firstRun - warmRun;
}
BENCHMARK(RecognitionBesideBareDecoder)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
