// Strings tables (the app's localised texts as a bundle ships them).
#include "FuzzSupport.hpp"
#include "platform/foundation/BundleStrings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = fuzz::text(data, size);
    fuzz::refusable([&] {
        auto strict = platform::BundleStrings::parse(input);
        auto lenient = platform::BundleStrings::parseSkippingBadEntries(input);
        // A table read strictly is read the same when bad entries are skipped.
        if (strict && (!lenient.skipped.empty() || lenient.table != *strict)) __builtin_trap();
    });
    return 0;
}
