/*
 * Maps the status of a file's transcription to and from text, and codes the one-member object that
 * carries it under "status". The object hands its status to the platform's Coding specialisation,
 * which stores a single text by way of rawValue and fileTranscriptionStatusFromText, so both
 * directions use one table.
 */
#include "QuorvoSDK/FileTranscription.hpp"

#include "EnumTexts.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {
namespace {

// unknown is both a row and the fallback, so a text such as "paused" reads as unknown and is
// written back as "unknown". The 6 must equal the number of rows: a larger array would end in a
// value-initialised row with an empty text.
constexpr enumtexts::Table<FileTranscriptionStatus, 6> fileStatuses{{
    {FileTranscriptionStatus::pending, "pending"},
    {FileTranscriptionStatus::started, "started"},
    {FileTranscriptionStatus::completed, "completed"},
    {FileTranscriptionStatus::failed, "failed"},
    {FileTranscriptionStatus::error, "error"},
    {FileTranscriptionStatus::unknown, "unknown"},
}};

}  // namespace

std::string_view rawValue(FileTranscriptionStatus status) noexcept { return enumtexts::textOf(fileStatuses, status); }

FileTranscriptionStatus fileTranscriptionStatusFromText(std::string_view text) noexcept {
    return enumtexts::valueOf(fileStatuses, text, FileTranscriptionStatus::unknown);
}

FileTranscription FileTranscription::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<FileTranscriptionStatus>("status")};
}

void FileTranscription::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("status", status);
}

}  // namespace quorvo::sdk

namespace platform {

void Coding<quorvo::sdk::FileTranscriptionStatus>::encode(const quorvo::sdk::FileTranscriptionStatus& value,
                                                           Encoder& encoder) {
    encoder.singleValueContainer().encode(quorvo::sdk::rawValue(value));
}

quorvo::sdk::FileTranscriptionStatus Coding<quorvo::sdk::FileTranscriptionStatus>::decode(Decoder& decoder) {
    return quorvo::sdk::fileTranscriptionStatusFromText(decoder.singleValueContainer().decode<std::string>());
}

}  // namespace platform
