#pragma once
// Text with attribute runs. Offsets and ranges count UTF-16 code units, as
// the platform's do; the text itself is kept as UTF-8. Runs are coalesced:
// neighbouring runs never carry equal attributes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Rect.hpp"
#include "platform/uikit/TextAttributes.hpp"
#include "platform/uikit/TextRange.hpp"

namespace platform::ui {

class AttributedString {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    /// Plain text of an HTML document (tags dropped, entities decoded, block
    /// elements end lines); nothing when the bytes are not readable HTML.
    static std::optional<AttributedString> fromHTML(std::string_view html);

    const std::string& string() const { return text_; }
    /// Length in UTF-16 code units.
    long length() const { return length16_; }
    const std::vector<Run>& runs() const { return runs_; }

    /// The attributes at a UTF-16 offset; `effective` receives the run's range.
    TextAttributes attributes(long at, TextRange* effective = nullptr) const;
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void setAttributes(const TextAttributes& attributes, TextRange range);
    void replaceCharacters(TextRange range, std::string_view text);
    void replaceCharacters(TextRange range, const AttributedString& text);
    void append(const AttributedString& text);
    void insert(const AttributedString& text, long at);
    void deleteCharacters(TextRange range);
    AttributedString attributedSubstring(TextRange range) const;
    /// The first occurrence of `needle` (UTF-16 range), or location notFound.
    TextRange range(std::string_view needle) const;
    /// Calls `body` for each run that overlaps `range`, clipped to it.
    void enumerateAttributes(TextRange range,
                             const std::function<void(const TextAttributes&, TextRange)>& body) const;

    /// The size the text takes within `size` (width limits the lines), by the
    /// fixed metric model; origin zero.
    Rect boundingRect(Size size, int numberOfLines = 0) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    void checkRange(TextRange range, const char* what) const;
    void coalesce();
    std::string text_;
    long length16_ = 0;
    std::vector<Run> runs_;
};

}  // namespace platform::ui
