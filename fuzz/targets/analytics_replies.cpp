// The analytics (Nimbl) and monitoring (Tinglet) clients' inputs: the
// monitoring setup reply and the events and records both keep on disk.
#include "FuzzSupport.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "Nimbl/SessionManager.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Nimbl/UserInfo.hpp"
#include "Tinglet/DebugEventWithMetadata.hpp"
#include "Tinglet/SetupResponse.hpp"

namespace {

template <class T>
void decodeAs(std::string_view body) {
    fuzz::refusable([&] { (void)platform::JSONDecoder().decode<T>(body); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto choice = fuzz::choose(data, size, 7);
    if (!choice.valid) return 0;
    switch (choice.which) {
        case 0: decodeAs<tinglet::SetupResponse>(choice.rest); break;
        case 1: decodeAs<tinglet::DecodedSetupResponse>(choice.rest); break;
        case 2: decodeAs<tinglet::DebugEventWithMetadata>(choice.rest); break;
        case 3: decodeAs<nimbl::StoredEvent>(choice.rest); break;
        case 4: decodeAs<std::vector<nimbl::StoredEvent>>(choice.rest); break;
        case 5: decodeAs<nimbl::UserInfo>(choice.rest); break;
        default: decodeAs<nimbl::Session>(choice.rest); break;
    }
    return 0;
}
