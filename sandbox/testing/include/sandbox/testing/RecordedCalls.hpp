#pragma once
// Recordings of the sandbox's app API for tests and benchmarks of the
// clients: a call whose audio is a file the test made, and the pacing of the
// audio replies.
//
//   auto call = addRecordedCall(*sandbox, user, "/tmp/x/long.mp3", "mp3", 3600);
//   setAudioDelay(*sandbox, std::chrono::milliseconds(500));   // 10 pieces, 50 ms apart
//   ... GET sandbox->baseURL() + call.audioPath   (also the recording's "uri" in the call pages)
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

struct RecordedCall {
    std::string callID;
    std::string recordingID;
    /// "/audio/<key>.<filetype>?expires=...&signature=...", the path of the
    /// recording's "uri" as a listing now would sign it (good for fifteen
    /// minutes of the sandbox's clock).
    std::string audioPath;
};

/// Adds a phone call of the user, newer than every other (created now, or
/// at `created` when given as "yyyy-MM-ddTHH:mm:ssZ"), with one recording of
/// `filetype` ("mp3", "m4a" or "flac") whose audio is `audioFile` (linked
/// or copied into the sandbox's audio folder) and whose stated length is
/// `duration` seconds.
RecordedCall addRecordedCall(Sandbox& sandbox, std::int64_t userId, const std::filesystem::path& audioFile,
                             const std::string& filetype, double duration, const std::string& created = {});

/// Audio replies go out in `slices` pieces with a pause of `total / slices`
/// before each (zero: at once).
void setAudioDelay(Sandbox& sandbox, std::chrono::milliseconds total, int slices = 10);
/// Audio replies are sent with chunked coding and no Content-Length.
void setAudioChunked(Sandbox& sandbox, bool chunked);

/// Gives the call a transcript the sandbox did not make: `status` as the
/// fetch reports it ("pending", "failed", "completed", "started" or any
/// other text), `linesJSON`, the JSON array of its lines, and `wordsJSON`,
/// the array of its timed words; asked for in US English.
void setTranscript(Sandbox& sandbox, const std::string& callID, const std::string& status,
                   const std::string& linesJSON = "[]", const std::string& transcriptionID = "tr-1",
                   const std::string& wordsJSON = "[]");

}  // namespace quorvo::sandbox::test
