// Keyed archives (the binary property lists the app stores objects in).
#include "FuzzSupport.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Data archive(data, size);
    fuzz::refusable([&] { (void)platform::NSKeyedUnarchiver::unarchiveObject(archive); });
    return 0;
}
