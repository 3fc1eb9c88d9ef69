/*
 * Converts a transcription status to and from its text through one shared table, and codes the
 * type as a single string with that mapping. Text that is not in the table decodes to unknown
 * instead of failing.
 */
#include "QuorvoSDK/TranscriptionStatus.hpp"

#include "EnumTexts.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {
namespace {

// Both directions search this table, so a new status needs its row here and a larger size than 5.
constexpr enumtexts::Table<TranscriptionStatus, 5> statuses{{
    {TranscriptionStatus::pending, "pending"},
    {TranscriptionStatus::started, "started"},
    {TranscriptionStatus::unknown, "unknown"},
    {TranscriptionStatus::completed, "completed"},
    {TranscriptionStatus::failed, "failed"},
}};

}  // namespace

std::string_view rawValue(TranscriptionStatus status) noexcept { return enumtexts::textOf(statuses, status); }

TranscriptionStatus transcriptionStatusFromText(std::string_view text) noexcept {
    return enumtexts::valueOf(statuses, text, TranscriptionStatus::unknown);
}

}  // namespace quorvo::sdk

namespace platform {

void Coding<quorvo::sdk::TranscriptionStatus>::encode(const quorvo::sdk::TranscriptionStatus& value, Encoder& encoder) {
    encoder.singleValueContainer().encode(quorvo::sdk::rawValue(value));
}

quorvo::sdk::TranscriptionStatus Coding<quorvo::sdk::TranscriptionStatus>::decode(Decoder& decoder) {
    // Only unrecognised text falls back to unknown; an error from reading the string itself is not
    // caught here.
    return quorvo::sdk::transcriptionStatusFromText(decoder.singleValueContainer().decode<std::string>());
}

}  // namespace platform
