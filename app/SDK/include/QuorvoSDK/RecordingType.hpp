#pragma once
// The kinds of recording and the audio file formats of the call model, with
// their texts (each value's name exactly). Decoding is forgiving: a text
// that names no value gives the fallback (`phoneRecording`, `unknown`) and
// only a value that is not a JSON string fails.
#include <string>
#include <string_view>

#include "platform/foundation/CodingTraits.hpp"

namespace quorvo::sdk {

/// What a recording is; `all` only serves as a filter.
enum class RecordingType { phoneRecording, voiceRecording, event, all };

/// The format of an audio file.
enum class FileType { flac, mp3, m4a, unknown };

/// "phoneRecording", "voiceRecording", "event", "all".
std::string_view rawValue(RecordingType type) noexcept;
/// "flac", "mp3", "m4a", "unknown".
std::string_view rawValue(FileType type) noexcept;

/// The value named by `text`, or `phoneRecording` when it names none.
RecordingType recordingTypeFromText(std::string_view text) noexcept;
/// The value named by `text`, or `unknown` when it names none.
FileType fileTypeFromText(std::string_view text) noexcept;

}  // namespace quorvo::sdk

namespace platform {

template <>
struct Coding<quorvo::sdk::RecordingType> {
    static void encode(const quorvo::sdk::RecordingType& value, Encoder& encoder);
    static quorvo::sdk::RecordingType decode(Decoder& decoder);
};
template <>
struct CodingTypeName<quorvo::sdk::RecordingType> {
    static std::string get() { return "RecordingType"; }
};

template <>
struct Coding<quorvo::sdk::FileType> {
    static void encode(const quorvo::sdk::FileType& value, Encoder& encoder);
    static quorvo::sdk::FileType decode(Decoder& decoder);
};
template <>
struct CodingTypeName<quorvo::sdk::FileType> {
    static std::string get() { return "FileType"; }
};

}  // namespace platform
