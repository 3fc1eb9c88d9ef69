/*
 * Holds the texts of the recording and file types and converts between text and value. rawValue
 * and the two FromText functions look up the tables, and the Coding specialisations use them to
 * store a type as a single text; the database rows of Recording use the same functions. If a text
 * is changed here, values stored under the old one read as the fallback.
 */
#include "QuorvoSDK/RecordingType.hpp"

#include "EnumTexts.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {
namespace {

using enumtexts::textOf;
using enumtexts::valueOf;

constexpr enumtexts::Table<RecordingType, 4> recordingTypes{{
    {RecordingType::phoneRecording, "phoneRecording"},
    {RecordingType::voiceRecording, "voiceRecording"},
    {RecordingType::event, "event"},
    {RecordingType::all, "all"},
}};

constexpr enumtexts::Table<FileType, 4> fileTypes{{
    {FileType::flac, "flac"},
    {FileType::mp3, "mp3"},
    {FileType::m4a, "m4a"},
    {FileType::unknown, "unknown"},
}};

}  // namespace

std::string_view rawValue(RecordingType type) noexcept { return textOf(recordingTypes, type); }
std::string_view rawValue(FileType type) noexcept { return textOf(fileTypes, type); }

RecordingType recordingTypeFromText(std::string_view text) noexcept {
    // The table has no row for an unknown type, so an unrecognised text counts as phoneRecording.
    return valueOf(recordingTypes, text, RecordingType::phoneRecording);
}

// An unlisted text such as "wav" gives unknown, and is then written back as "unknown".
FileType fileTypeFromText(std::string_view text) noexcept { return valueOf(fileTypes, text, FileType::unknown); }

}  // namespace quorvo::sdk

namespace platform {

void Coding<quorvo::sdk::RecordingType>::encode(const quorvo::sdk::RecordingType& value, Encoder& encoder) {
    encoder.singleValueContainer().encode(quorvo::sdk::rawValue(value));
}

quorvo::sdk::RecordingType Coding<quorvo::sdk::RecordingType>::decode(Decoder& decoder) {
    return quorvo::sdk::recordingTypeFromText(decoder.singleValueContainer().decode<std::string>());
}

void Coding<quorvo::sdk::FileType>::encode(const quorvo::sdk::FileType& value, Encoder& encoder) {
    encoder.singleValueContainer().encode(quorvo::sdk::rawValue(value));
}

quorvo::sdk::FileType Coding<quorvo::sdk::FileType>::decode(Decoder& decoder) {
    return quorvo::sdk::fileTypeFromText(decoder.singleValueContainer().decode<std::string>());
}

}  // namespace platform
