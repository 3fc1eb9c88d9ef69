#include "StyledText.hpp"

#include <cctype>
#include <vector>

namespace zntlegal::detail {
namespace {

bool tagCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

}  // namespace

platform::ui::AttributedString styledMarkup(std::string_view markup, const platform::ui::TextAttributes& base,
                                            const std::map<std::string, platform::ui::TextAttributes, std::less<>>& elements) {
    platform::ui::AttributedString out;
    std::vector<std::string> open;
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        platform::ui::TextAttributes attributes = base;
        for (const auto& name : open) {
            if (auto it = elements.find(name); it != elements.end()) attributes.merge(it->second);
        }
        out.append(platform::ui::AttributedString(pending, attributes));
        pending.clear();
    };
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            const bool closing = i + 1 < markup.size() && markup[i + 1] == '/';
            std::size_t j = i + (closing ? 2 : 1);
            const std::size_t nameStart = j;
            while (j < markup.size() && tagCharacter(markup[j])) ++j;
            if (j < markup.size() && markup[j] == '>' && j > nameStart) {
                flush();
                const std::string name(markup.substr(nameStart, j - nameStart));
                if (!closing) {
                    open.push_back(name);
                } else {
                    for (auto it = open.rbegin(); it != open.rend(); ++it) {
                        if (*it == name) {
                            open.erase(std::next(it).base());
                            break;
                        }
                    }
                }
                i = j + 1;
                continue;
            }
        }
        pending += markup[i++];
    }
    flush();
    return out;
}

}  // namespace zntlegal::detail
