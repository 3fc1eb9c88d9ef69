/*
 * Finds, and where needed makes, the audio files of recordings, kept as "<clip>.<type>" in the
 * audio folder of the sandbox's data directory. A file already there is returned as it is, which
 * is how clips written by other code are found. Only the two built-in clips, speech and tone, are
 * made on demand: copied from a file made earlier in this process, or else encoded from samples
 * held in memory. One lock guards both memos, and prepareAudio goes through the built-in clips
 * ahead of the first request.
 */
#include "routes/RecordingAudio.hpp"

#include "PrivateFiles.hpp"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <system_error>

#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/core/Console.hpp"
#include "platform/speech/RecordedSpeech.hpp"

namespace quorvo::sandbox::appapi {
namespace {

using platform::av::AudioFileFormat;
using platform::av::PCMAudio;

constexpr std::string_view spokenText =
    "Hello, this is a call recorded by the Quorvo sandbox. "
    "The quick brown fox jumps over the lazy dog. Thank you for calling.";

// The servable types are decided here for audioFile, servableFiletype and audioMimeType alike. The
// match is exact, so "MP3" is not served. prepareAudio has its own list of types, to be kept in
// step.
std::optional<AudioFileFormat> formatFor(std::string_view filetype) {
    if (filetype == "mp3") return AudioFileFormat::mp3;
    if (filetype == "m4a") return AudioFileFormat::m4a;
    if (filetype == "flac") return AudioFileFormat::flac;
    return std::nullopt;
}

std::optional<AudioClip> generatedClip(std::string_view name) {
    for (const auto& clip : {speechClip, toneClip}) {
        if (clip.name == name) return clip;
    }
    return std::nullopt;
}

/// A sentence of recorded human speech ("and mister john dashwood had then
/// leisure to consider how much there might be prudently in his power to do
/// for them", 7.1 s) after 0.4 s of silence, `seconds` long; nothing when
/// the recordings are not installed.
std::optional<PCMAudio> recordedSentence(double seconds) {
    for (const auto& utterance : platform::speech::recordedSpeech(platform::speech::SpeechCorpus::librivox)) {
        if (!utterance.id.ends_with("-0870")) continue;
        try {
            auto audio = PCMAudio::silence(0.4, 16000);
            audio.append(platform::av::decodeAudioFile(utterance.file, 16000));
            // The silence and the sentence make about 7.5 s; this brings them to the length the
            // clip is declared with.
            audio.resize(seconds);
            return audio;
        } catch (const std::exception&) {
            // A recording that cannot be decoded counts as not installed, and makeClip goes on to
            // synthetic speech.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

PCMAudio makeClip(const AudioClip& clip) {
    if (clip.name == speechClip.name) {
        if (auto recorded = recordedSentence(clip.duration)) return *recorded;
        platform::console::log(platform::console::Level::info,
                               "pocketsphinx-testdata is not installed; the speech clip is synthetic", "Sandbox");
        if (auto speech = PCMAudio::speech(spokenText)) {
            speech->resize(clip.duration);
            return *speech;
        }
        platform::console::log(platform::console::Level::info,
                               "espeak-ng is not available; the speech clip is a tone pattern", "Sandbox");
        PCMAudio pattern{22050, 1, {}};
        // Each turn adds 0.6 s, a tone of 523 or 330 Hz and a pause, until the length is reached,
        // and the resize cuts the excess. A clip of 10 s would take 17 turns, 10.2 s.
        for (int i = 0; pattern.duration() < clip.duration; ++i) {
            pattern.append(PCMAudio::tone(i % 2 ? 330 : 523, 0.4, 22050, 0.4));
            pattern.append(PCMAudio::silence(0.2, 22050));
        }
        pattern.resize(clip.duration);
        return pattern;
    }
    return PCMAudio::tone(440, clip.duration, 44100, 0.3);
}

/// Clips are generated once per process: a later sandbox (another data
/// directory) copies the file made first.
struct Generated {
    std::mutex mutex;
    std::map<std::string, std::filesystem::path> made;  // "<clip>.<type>" -> a file made earlier
    // std::less<> lets find take the clip's name as a string_view without building a string.
    std::map<std::string, PCMAudio, std::less<>> samples;  // clip -> its samples
};

Generated& generated() {
    static Generated instance;
    return instance;
}

}  // namespace

std::filesystem::path audioDirectory(Sandbox& sandbox) { return sandbox.options().dataDirectory / "audio"; }

bool servableFiletype(std::string_view filetype) { return formatFor(filetype).has_value(); }

std::string_view audioMimeType(std::string_view filetype) {
    auto format = formatFor(filetype);
    return format ? platform::av::mimeType(*format) : std::string_view("application/octet-stream");
}

std::optional<std::filesystem::path> audioFile(Sandbox& sandbox, std::string_view clip, std::string_view filetype) {
    const auto format = formatFor(filetype);
    // The clip's name becomes part of a path. Refusing a slash and a leading dot keeps it a plain
    // name inside the audio folder, and rules out ".." and hidden files.
    if (!format || clip.empty() || clip.find('/') != std::string_view::npos || clip.starts_with('.')) {
        return std::nullopt;
    }
    const std::string name = fmt::format("{}.{}", clip, filetype);
    const auto path = audioDirectory(sandbox) / name;
    std::error_code error;
    // The usual case, a file already there, is answered without waiting for the lock.
    if (std::filesystem::is_regular_file(path, error)) return path;
    const auto known = generatedClip(clip);
    if (!known) return std::nullopt;

    auto& memo = generated();
    std::lock_guard lock(memo.mutex);
    // Looked for again under the lock: another thread may have made the file while this one
    // waited.
    if (std::filesystem::is_regular_file(path, error)) return path;
    try {
        createPrivateDirectories(path.parent_path());
    } catch (const std::exception& e) {
        platform::console::log(platform::console::Level::error, e.what(), "Sandbox");
        return std::nullopt;
    }
    if (auto it = memo.made.find(name); it != memo.made.end()) {
        // Copied under another name and then renamed, so that the check made without the lock
        // cannot find a half-copied file. If the earlier file is gone, with its data folder for
        // instance, the copy fails and the clip is encoded below.
        const auto partial = path.string() + ".partial";
        if (std::filesystem::copy_file(it->second, partial, std::filesystem::copy_options::overwrite_existing,
                                       error)) {
            std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         error);
            std::filesystem::rename(partial, path, error);
            if (!error) return path;
        }
        std::filesystem::remove(partial, error);
    }
    try {
        // The samples do not depend on the type, so the mp3, m4a and flac files of a clip share
        // them and the speech is synthesized or decoded once.
        auto samples = memo.samples.find(known->name);
        if (samples == memo.samples.end()) {
            samples = memo.samples.emplace(std::string(known->name), makeClip(*known)).first;
        }
        platform::av::writeAudioFile(samples->second, path, *format);
        makeFilePrivate(path);
    } catch (const std::exception& e) {
        platform::console::log(platform::console::Level::error,
                               fmt::format("cannot make the audio file {}: {}", name, e.what()), "Sandbox");
        return std::nullopt;
    }
    // Remembered only after the file is written and made private, so a failed attempt is not
    // offered for copying.
    memo.made[name] = path;
    return path;
}

void prepareAudio(Sandbox& sandbox) {
    for (const auto& clip : {speechClip, toneClip}) {
        // The result is dropped on purpose: audioFile logs a failure itself, and the next request
        // for the clip tries again.
        for (std::string_view type : {"mp3", "m4a", "flac"}) audioFile(sandbox, clip.name, type);
    }
}

}  // namespace quorvo::sandbox::appapi
