// HTML to text (the FAQ answers and other documents a backend sends as HTML).
#include "FuzzSupport.hpp"
#include "platform/uikit/AttributedString.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::refusable([&] { (void)platform::ui::AttributedString::fromHTML(fuzz::text(data, size)); });
    return 0;
}
