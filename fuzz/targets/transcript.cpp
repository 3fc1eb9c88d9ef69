// Transcripts: the transcript record as the app API sends it and as it is
// archived, the recogniser's language list, and a fetch reply of the
// transcript endpoint (its lines and timed words).
#include "FuzzSupport.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "QuorvoSDK/TranscriptionData.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoTranscriptions/TranscriptionLanguage.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto choice = fuzz::choose(data, size, 5);
    if (!choice.valid) return 0;
    fuzz::refusable([&] {
        switch (choice.which) {
            case 0: (void)platform::JSONDecoder().decode<quorvo::sdk::TranscriptionObject>(choice.rest); break;
            case 1: (void)platform::JSONDecoder().decode<quorvo::sdk::TranscriptionData>(choice.rest); break;
            case 2:
                quorvo::sdk::TranscriptionObject::registerArchiveClass();
                (void)platform::NSKeyedUnarchiver::unarchivedObject<quorvo::sdk::TranscriptionObject>(
                    fuzz::bytes(choice.rest));
                break;
            case 3: (void)quorvo::transcriptions::TranscriptionLanguage::fromJSON(choice.rest); break;
            default:
                quorvo::transcriptions::TranscriptionsService::handleTranscriptionResponse(
                    200, choice.rest, [](std::shared_ptr<quorvo::sdk::TranscriptionObject>) {}, [] {},
                    [](const platform::Error&, bool) {});
                break;
        }
    });
    return 0;
}
