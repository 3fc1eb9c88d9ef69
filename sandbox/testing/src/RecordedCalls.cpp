#include "sandbox/testing/RecordedCalls.hpp"

#include <ctime>
#include <stdexcept>
#include <system_error>

#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"

namespace quorvo::sandbox::test {

RecordedCall addRecordedCall(Sandbox& sandbox, std::int64_t userId, const std::filesystem::path& audioFile,
                             const std::string& filetype, double duration, const std::string& created) {
    if (!appapi::servableFiletype(filetype)) throw std::invalid_argument("unknown audio file type " + filetype);
    std::string when = created;
    if (when.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm parts{};
        gmtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        when = text;
    }
    const std::string key = appapi::randomHex(16);
    RecordedCall call{"call-" + appapi::randomHex(8), {}, "/audio/" + key + "." + filetype};
    call.recordingID = call.callID + "-rec-1";
    const std::string clip = "custom-" + key;
    const auto target = appapi::audioDirectory(sandbox) / (clip + "." + filetype);
    std::filesystem::create_directories(target.parent_path());
    std::error_code linked;
    std::filesystem::create_hard_link(audioFile, target, linked);
    if (linked) std::filesystem::copy_file(audioFile, target);

    auto& db = sandbox.database();
    db.transaction([&] {
        db.execute(
            "INSERT INTO app_calls (id, user_id, created, service_id, kind) VALUES (?, ?, ?, ?, 'phoneRecording')",
            {call.callID, userId, when, "svc-" + call.callID});
        db.execute(
            "INSERT INTO app_call_recordings (id, call_id, position, created, service_id, filetype, recording_type,"
            " frames, audio_key, clip, duration) VALUES (?, ?, 0, ?, ?, ?, 'phoneRecording', 0, ?, ?, ?)",
            {call.recordingID, call.callID, when, "svc-" + call.callID, filetype, key, clip, duration});
    });
    return call;
}

void setAudioDelay(Sandbox& sandbox, std::chrono::milliseconds total, int slices) {
    sandbox.setSetting("audio.delay_ms", std::to_string(total.count()));
    sandbox.setSetting("audio.delay_slices", std::to_string(slices));
}

void setAudioChunked(Sandbox& sandbox, bool chunked) { sandbox.setSetting("audio.chunked", chunked ? "1" : "0"); }

}  // namespace quorvo::sandbox::test
