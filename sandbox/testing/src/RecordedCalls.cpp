/*
 * Puts test data where the sandbox keeps it: audio as a file in its audio folder, calls through
 * the app API's insert, pacing as settings and transcripts as database rows.
 */
#include "sandbox/testing/RecordedCalls.hpp"

#include <stdexcept>
#include <system_error>

#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"

namespace quorvo::sandbox::test {

RecordedCall addRecordedCall(Sandbox& sandbox, std::int64_t userId, const std::filesystem::path& audioFile,
                             const std::string& filetype, double duration, const std::string& created) {
    // Refused before anything is written, so an unknown type leaves neither a file nor a row.
    if (!appapi::servableFiletype(filetype)) throw std::invalid_argument("unknown audio file type " + filetype);
    const std::string key = appapi::randomHex(16);
    const std::string clip = "custom-" + key;
    const auto target = appapi::audioDirectory(sandbox) / (clip + "." + filetype);
    std::filesystem::create_directories(target.parent_path());
    std::error_code linked;
    // A hard link spares copying a long file but fails across file systems, for one; the error
    // code then leads to a copy instead of an exception. While linked, both names share one
    // content, so a test that rewrites its file in place changes the stored audio too.
    std::filesystem::create_hard_link(audioFile, target, linked);
    if (linked) std::filesystem::copy_file(audioFile, target);
    // Inserted once the audio is in place: a failed copy throws first and leaves no call without
    // its file.
    const auto stored = appapi::insertPhoneRecording(sandbox, userId, clip, key, filetype, duration, created);
    RecordedCall call{stored.callID, stored.recordingID, appapi::signedAudioPath(sandbox, key, filetype)};
    return call;
}

void setAudioDelay(Sandbox& sandbox, std::chrono::milliseconds total, int slices) {
    sandbox.setSetting("audio.delay_ms", std::to_string(total.count()));
    sandbox.setSetting("audio.delay_slices", std::to_string(slices));
}

void setAudioChunked(Sandbox& sandbox, bool chunked) { sandbox.setSetting("audio.chunked", chunked ? "1" : "0"); }

void setTranscript(Sandbox& sandbox, const std::string& callID, const std::string& status,
                   const std::string& linesJSON, const std::string& transcriptionID, const std::string& wordsJSON) {
    sandbox.database().execute(
        "INSERT OR REPLACE INTO app_transcriptions (call_id, id, status, lang, created, lines, words)"
        " VALUES (?, ?, ?, 'en-US', '2026-12-02T10:00:00Z', ?, ?)",
        {callID, transcriptionID, status, linesJSON, wordsJSON});
}

}  // namespace quorvo::sandbox::test
