#pragma once
// The state of a call's transcript: "status", required; a text that names
// no status reads as `unknown`, a value that is not a string fails. Two
// values are equal when their statuses are.
#include <string>
#include <string_view>

#include "platform/foundation/CodingTraits.hpp"

namespace quorvo::sdk {

enum class FileTranscriptionStatus { pending, started, completed, failed, error, unknown };

/// The status's name: "pending", "started", "completed", "failed", "error", "unknown".
std::string_view rawValue(FileTranscriptionStatus status) noexcept;
/// The status named by `text`, or `unknown`.
FileTranscriptionStatus fileTranscriptionStatusFromText(std::string_view text) noexcept;

struct FileTranscription {
    static constexpr std::string_view codingTypeName = "FileTranscription";

    FileTranscriptionStatus status = FileTranscriptionStatus::unknown;

    static FileTranscription decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    friend bool operator==(const FileTranscription& a, const FileTranscription& b) { return a.status == b.status; }
};

}  // namespace quorvo::sdk

namespace platform {

template <>
struct Coding<quorvo::sdk::FileTranscriptionStatus> {
    static void encode(const quorvo::sdk::FileTranscriptionStatus& value, Encoder& encoder);
    static quorvo::sdk::FileTranscriptionStatus decode(Decoder& decoder);
};
template <>
struct CodingTypeName<quorvo::sdk::FileTranscriptionStatus> {
    static std::string get() { return "FileTranscriptionStatus"; }
};

}  // namespace platform
