// The legal and consent texts' markup ("<pp>policy</pp>"), as a backend may
// send it.
#include "FuzzSupport.hpp"
#include "ZNTLegal/StyledText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto markup = fuzz::text(data, size);
    platform::ui::TextAttributes base;
    platform::ui::TextAttributes link;
    link.link = "https://example.com/terms";
    std::map<std::string, platform::ui::TextAttributes, std::less<>> elements{{"pp", link}, {"tos", link}};
    fuzz::refusable([&] {
        (void)zntlegal::isWellFormedMarkup(markup);
        (void)zntlegal::styledMarkup(markup, base, elements);
    });
    return 0;
}
