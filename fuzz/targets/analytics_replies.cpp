// The analytics (Nimbl) and monitoring (Tinglet) clients' inputs: the
// monitoring setup reply and the events and records both keep on disk.
#include "FuzzSupport.hpp"
#include "Nimbl/SessionManager.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Nimbl/UserInfo.hpp"
#include "Tinglet/DebugEventWithMetadata.hpp"
#include "Tinglet/SetupResponse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto choice = fuzz::choose(data, size, 7);
    if (!choice.valid) return 0;
    switch (choice.which) {
        case 0: fuzz::decodeAs<tinglet::SetupResponse>(choice.rest); break;
        case 1: fuzz::decodeAs<tinglet::DecodedSetupResponse>(choice.rest); break;
        case 2: fuzz::decodeAs<tinglet::DebugEventWithMetadata>(choice.rest); break;
        case 3: fuzz::decodeAs<nimbl::StoredEvent>(choice.rest); break;
        case 4: fuzz::decodeAs<std::vector<nimbl::StoredEvent>>(choice.rest); break;
        case 5: fuzz::decodeAs<nimbl::UserInfo>(choice.rest); break;
        default: fuzz::decodeAs<nimbl::Session>(choice.rest); break;
    }
    return 0;
}
