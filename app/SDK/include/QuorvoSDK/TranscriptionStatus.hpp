#pragma once
// The state of a transcription as the app API reports it. Its text form, in
// JSON and in the database, is the value's name. Decoding is forgiving: a
// text that names no value reads as `unknown`; a value that is not a JSON
// string fails.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/CodingTraits.hpp"

namespace quorvo::sdk {

enum class TranscriptionStatus { pending, started, unknown, completed, failed };

/// "pending", "started", "unknown", "completed", "failed".
std::string_view rawValue(TranscriptionStatus status) noexcept;
/// The value named by `text`, or `unknown` when it names none.
TranscriptionStatus transcriptionStatusFromText(std::string_view text) noexcept;

}  // namespace quorvo::sdk

namespace platform {

template <>
struct Coding<quorvo::sdk::TranscriptionStatus> {
    static void encode(const quorvo::sdk::TranscriptionStatus& value, Encoder& encoder);
    static quorvo::sdk::TranscriptionStatus decode(Decoder& decoder);
};
template <>
struct CodingTypeName<quorvo::sdk::TranscriptionStatus> {
    static std::string get() { return "TranscriptionStatus"; }
};

}  // namespace platform
