/*
 * Turns text with simple inline tags into an attributed string, and checks separately whether such
 * tags nest properly. Both functions walk the text once, ask the same helper whether a '<' starts
 * a tag, and keep a stack of open names. Styling is lenient and keeps going on bad nesting, while
 * the check rejects it.
 */
#include "ZNTLegal/StyledText.hpp"

#include <cctype>
#include <optional>
#include <vector>

namespace zntlegal {
namespace {

// The cast matters because isalnum is undefined for negative values, which bytes above 127 can be
// where char is signed.
bool tagCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

struct Tag {
    std::string name;
    bool closing = false;
    std::size_t end = 0;  // just past the '>'
};

/// The tag starting at `i` (a '<'), or none when the text there is no tag.
std::optional<Tag> tagAt(std::string_view markup, std::size_t i) {
    const bool closing = i + 1 < markup.size() && markup[i + 1] == '/';
    std::size_t j = i + (closing ? 2 : 1);
    const std::size_t nameStart = j;
    while (j < markup.size() && tagCharacter(markup[j])) ++j;
    // Only a bare name counts, so "<>", "<br/>", "a < b" and an unfinished "<b" are no tags and
    // stay in the text as written.
    if (j >= markup.size() || markup[j] != '>' || j == nameStart) return std::nullopt;
    return Tag{std::string(markup.substr(nameStart, j - nameStart)), closing, j + 1};
}

}  // namespace

platform::ui::AttributedString styledMarkup(std::string_view markup, const platform::ui::TextAttributes& base,
                                            const std::map<std::string, platform::ui::TextAttributes, std::less<>>& elements) {
    platform::ui::AttributedString out;
    std::vector<std::string> open;
    std::string pending;
    // Emits the text gathered so far under the names open at this moment, so it must run before
    // the stack changes. Attributes merge from the outermost name inwards; a name without an entry
    // in elements adds nothing, though its tag still vanishes from the output.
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
            if (const auto tag = tagAt(markup, i)) {
                flush();
                if (!tag->closing) {
                    open.push_back(tag->name);
                } else {
                    // Closes the innermost open element of that name, even if others opened after
                    // it. In "<b>x<i>y</b>z</i>", y has both styles and z only that of i. A
                    // closing tag with no match is dropped.
                    for (auto it = open.rbegin(); it != open.rend(); ++it) {
                        if (*it == tag->name) {
                            // A reverse iterator's base() lies one past its element, so stepping
                            // on first gives the element itself. The loop must then stop, as
                            // erasing invalidates its iterators.
                            open.erase(std::next(it).base());
                            break;
                        }
                    }
                }
                i = tag->end;
                continue;
            }
        }
        pending += markup[i++];
    }
    flush();
    return out;
}

bool isWellFormedMarkup(std::string_view markup) {
    std::vector<std::string> open;
    std::size_t i = 0;
    while (i < markup.size()) {
        const auto tag = markup[i] == '<' ? tagAt(markup, i) : std::nullopt;
        if (!tag) {
            ++i;
            continue;
        }
        if (!tag->closing) {
            open.push_back(tag->name);
        } else {
            // Stricter than styledMarkup: "<b><i></b></i>" fails here because i is still the
            // innermost name when b closes.
            if (open.empty() || open.back() != tag->name) return false;
            open.pop_back();
        }
        i = tag->end;
    }
    return open.empty();
}

}  // namespace zntlegal
