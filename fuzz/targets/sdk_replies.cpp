// The app API's replies as the SDK reads them: each service's reply handling
// and the bodies it decodes, and the stored session archive.
#include "FuzzSupport.hpp"
#include "QuorvoSDK/AccessNumbersService.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/CalendarResponse.hpp"
#include "QuorvoSDK/CallResponse.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/DidResponse.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/ReplyError.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/ShareUrlResponse.hpp"
#include "QuorvoSDK/StoredSession.hpp"
#include "QuorvoSDK/SupportService.hpp"

namespace sdk = quorvo::sdk;
// Each input drives one reader: a choice taken from the input picks the case, and what is left of
// the input becomes the reply or archive that case reads. No result is compared with anything, so
// a run shows only how a reader copes with arbitrary bytes, not whether it decoded them rightly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The 17 covers cases 0 to 15 plus the default, so a new case needs a higher count.
    // Renumbering cases changes which reader a saved corpus input reaches.
    auto choice = fuzz::choose(data, size, 17);
    if (!choice.valid) return 0;
    const auto body = fuzz::bytes(choice.rest);
    // The status of a reply whose handling looks at it: 200, or an error.
    const int status = size > 1 && (data[1] & 1) ? 400 : 200;
    fuzz::refusable([&] {
        switch (choice.which) {
            case 0: (void)sdk::AccessNumbersService::parseReply(body); break;
            // Only cases 1, 3 and 5 use the status: a second input byte of 3 gives 400, while 2,
            // or an input of one byte, gives 200.
            case 1: (void)sdk::AnalyticsUsageService::parseReply(status, body); break;
            case 2: (void)sdk::ConfigService::parseReply(body); break;
            case 3: (void)sdk::DocumentsService::parseReply(status, body); break;
            case 4: (void)sdk::LockdownService::parseReply(body); break;
            case 5: (void)sdk::SettingsService::parseAccountReply(status, body); break;
            case 6: (void)sdk::SettingsService::parseCommandReply(body); break;
            case 7: (void)sdk::SupportService::parseFAQReply(body); break;
            case 8: (void)sdk::CallResponse::fromJSON(choice.rest); break;
            case 9: fuzz::decodeAs<sdk::CalendarResponse>(choice.rest); break;
            case 10: fuzz::decodeAs<sdk::Recording>(choice.rest); break;
            case 11: fuzz::decodeAs<sdk::ShareUrlResponse>(choice.rest); break;
            case 12: fuzz::decodeAs<sdk::DidResponse>(choice.rest); break;
            case 13: fuzz::decodeAs<sdk::ReplyError>(choice.rest); break;
            case 14: fuzz::decodeAs<sdk::AccountInfoObject>(choice.rest); break;
            case 15: (void)sdk::StoredSession::unarchive(body); break;
            // Takes the one choice left, 16: a whole list of recordings, where case 10 reads a
            // single one.
            default: fuzz::decodeAs<std::vector<sdk::Recording>>(choice.rest); break;
        }
    });
    return 0;
}
