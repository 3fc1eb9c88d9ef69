// The JSON reader: parsing any text, as the decoders and JSONSerialization
// read it, and writing back what was read.
#include "FuzzSupport.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = fuzz::text(data, size);
    fuzz::refusable([&] {
        platform::JSONNode node = platform::JSONDecoder::parse(input);
        // What was read writes out and reads back.
        auto written = platform::JSONSerialization::data(node, platform::JSONSerialization::WritingOptions::fragmentsAllowed);
        (void)platform::JSONDecoder::parse(written.view());
    });
    fuzz::refusable([&] {
        (void)platform::JSONSerialization::jsonObject(input, platform::JSONSerialization::ReadingOptions::fragmentsAllowed);
    });
    return 0;
}
