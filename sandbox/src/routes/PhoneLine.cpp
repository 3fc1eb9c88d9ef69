// The phone network behind the recording line (sandbox/PhoneLine.hpp).
// Calls are kept in phone_line_calls: connected ones until they end, ended
// ones with the call they became.
#include "sandbox/PhoneLine.hpp"
#include "sandbox/PushService.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <system_error>

#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "PrivateFiles.hpp"
#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox {
namespace {

constexpr int sampleRate = 16000;
constexpr double beepSeconds = 0.5;
constexpr std::size_t nationalDigits = 7;

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// The access number dialled: the same digits, or (dialled without "+", in
// the national form) at least 7 digits that end the access number's.
std::optional<std::string> accessNumberFor(Sandbox& sandbox, const std::string& number) {
    const auto dialled = digitsOf(number);
    if (dialled.empty()) return std::nullopt;
    const bool international = number.starts_with('+');
    for (const auto& row : sandbox.database().query("SELECT did FROM app_access_numbers ORDER BY position")) {
        const auto did = Database::text(row[0]);
        const auto digits = digitsOf(did);
        if (digits == dialled) return did;
        if (!international && dialled.size() >= nationalDigits && digits.ends_with(dialled)) return did;
    }
    return std::nullopt;
}

// A dial-in number of automatic recording that the service gave `user`:
// the same digits as a number it handed out (the newest first).
std::optional<std::string> dialInFor(Sandbox& sandbox, std::int64_t user, const std::string& number) {
    const auto dialled = digitsOf(number);
    if (dialled.empty()) return std::nullopt;
    for (const auto& row :
         sandbox.database().query("SELECT did FROM app_dial_ins WHERE user_id = ? ORDER BY id DESC", {user})) {
        const auto did = Database::text(row[0]);
        if (digitsOf(did) == dialled) return did;
    }
    return std::nullopt;
}

std::optional<std::int64_t> subscriber(Sandbox& sandbox, const std::string& caller) {
    const auto digits = digitsOf(caller);
    if (digits.empty()) return std::nullopt;
    for (const auto& row : sandbox.database().query("SELECT id, phone_number FROM app_users ORDER BY id")) {
        if (digitsOf(Database::text(row[1])) == digits) return Database::integer(row[0]);
    }
    return std::nullopt;
}

// What the line recorded of a call, as long as the call: its beep when the
// caller keeps the beep tones on, what was said, then silence to its end.
platform::av::PCMAudio recordingAudio(double seconds, const std::optional<std::filesystem::path>& speech,
                                      bool beepTones) {
    using platform::av::PCMAudio;
    const double length = std::clamp(seconds, beepSeconds, maxRecordedSeconds);
    PCMAudio audio = beepTones ? PCMAudio::tone(1000, beepSeconds, sampleRate, 0.3) : PCMAudio::silence(0, sampleRate);
    if (speech) {
        // Only what the call is long enough to hold is decoded.
        auto spoken = platform::av::decodeAudioFile(*speech, sampleRate, length);
        if (spoken.samples.empty()) {
            throw std::runtime_error("cannot decode the audio file " + speech->string());
        }
        audio.append(spoken);
    }
    // Nothing said after the call's end is on the recording.
    audio.resize(length);
    return audio;
}

void migratePhoneLine(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS phone_line_calls ("
        " id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, caller TEXT NOT NULL, access_number TEXT NOT NULL,"
        " state TEXT NOT NULL, call_id TEXT, placed TEXT)");
    // A data folder made before the line kept when a call was placed lacks
    // the column (its calls still connected then are listed at their end).
    bool hasPlaced = false;
    for (const auto& column : sandbox.database().query("PRAGMA table_info(phone_line_calls)")) {
        if (Database::text(column[1]) == "placed") hasPlaced = true;
    }
    if (!hasPlaced) sandbox.database().execute("ALTER TABLE phone_line_calls ADD COLUMN placed TEXT");
}

QUORVO_SANDBOX_ROUTES("phoneLine", migratePhoneLine, nullptr);

}  // namespace

std::string demoSubscriberNumber() { return std::string(appapi::demoPhoneNumber); }

std::optional<std::string> subscriberNumberOfSession(Sandbox& sandbox, const std::string& token) {
    if (token.empty()) return std::nullopt;
    const auto user = appapi::userOfSession(sandbox, token);
    if (!user) return std::nullopt;
    const auto row = sandbox.database().queryOne("SELECT phone_number FROM app_users WHERE id = ?", {*user});
    if (!row) return std::nullopt;
    return Database::text((*row)[0]);
}

std::expected<std::string, std::string> placeCall(Sandbox& sandbox, const std::string& caller,
                                                  const std::string& number) {
    const auto user = subscriber(sandbox, caller);
    auto accessNumber = accessNumberFor(sandbox, number);
    if (!accessNumber && user) accessNumber = dialInFor(sandbox, *user, number);
    if (!accessNumber) return std::unexpected(fmt::format("{} is not a number of the recording line", number));
    if (!user) return std::unexpected(fmt::format("the caller {} has no account", caller.empty() ? "(withheld)" : caller));
    const auto id = "line-" + appapi::randomHex(8);
    sandbox.database().execute(
        "INSERT INTO phone_line_calls (id, user_id, caller, access_number, state, placed)"
        " VALUES (?, ?, ?, ?, 'connected', ?)",
        {id, *user, caller, *accessNumber, appapi::isoTime(sandbox.now())});
    return id;
}

std::expected<StoredPhoneCall, std::string> endCall(Sandbox& sandbox, const std::string& lineCallID, double seconds,
                                                    const std::optional<std::filesystem::path>& speech) {
    auto& db = sandbox.database();
    const auto row = db.queryOne("SELECT user_id, state, placed FROM phone_line_calls WHERE id = ?", {lineCallID});
    if (!row || Database::text((*row)[1]) != "connected") {
        return std::unexpected(fmt::format("no connected call {}", lineCallID));
    }
    const auto userId = Database::integer((*row)[0]);
    // Ended whatever happens to its recording: the line is free again.
    db.execute("UPDATE phone_line_calls SET state = 'ended' WHERE id = ?", {lineCallID});
    platform::av::PCMAudio audio;
    try {
        audio = recordingAudio(seconds, speech, appapi::beepTonesOn(sandbox, userId));
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    const std::string key = appapi::randomHex(16);
    const std::string clip = "line-" + key;
    const auto file = appapi::audioDirectory(sandbox) / (clip + ".mp3");
    try {
        createPrivateDirectories(file.parent_path());
        platform::av::writeAudioFile(audio, file, platform::av::AudioFileFormat::mp3);
        makeFilePrivate(file);
    } catch (const std::exception& e) {
        return std::unexpected(fmt::format("cannot write the recording: {}", e.what()));
    }
    // The call is listed at the time it was made, as the caller remembers it,
    // not at its end (a call made before midnight belongs to that day).
    const auto placed = (*row)[2];
    const auto stored = appapi::insertPhoneRecording(sandbox, userId, clip, key, "mp3", audio.duration(),
                                                     Database::isNull(placed) ? std::string() : Database::text(placed));
    db.execute("UPDATE phone_line_calls SET call_id = ? WHERE id = ?", {stored.callID, lineCallID});
    // The user's phone hears of it.
    notifyUser(sandbox, userId, "new_recording", stored.callID);
    return StoredPhoneCall{stored.callID, stored.recordingID, userId, audio.duration()};
}

}  // namespace quorvo::sandbox
