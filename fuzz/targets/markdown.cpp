// Markdown (the localised and backend texts the app draws as attributed text).
#include "FuzzSupport.hpp"
#include "QuorvoUI/AttributedTextHelpers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvo::ui::MarkdownStyle style;
    style.pointSize = 14;
    fuzz::refusable([&] { (void)quorvo::ui::markdown(fuzz::text(data, size), style); });
    return 0;
}
