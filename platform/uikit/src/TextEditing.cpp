/*
 * Converts between UTF-8 text and the UTF-16 offsets that text ranges use, splits text into
 * user-perceived characters with ICU, and decides when the keyboard may hide. Edits check a range
 * in UTF-16 units first and then turn both ends into byte offsets.
 */
#include "TextEditing.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Responder.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextView.hpp"

namespace platform::ui::detail {

long utf16Length(std::string_view s) {
    long n = 0;
    int32_t i = 0;
    const int32_t len = int32_t(s.size());
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    while (i < len) {
        UChar32 cp;
        U8_NEXT(b, i, len, cp);
        // A code point above U+FFFF takes two UTF-16 units, so "a" followed by U+1F600 counts 3. A
        // malformed sequence decodes to a negative value and counts 1.
        n += cp > 0xFFFF ? 2 : 1;
    }
    return n;
}

std::size_t byteOffsetOf(std::string_view s, long utf16) {
    long n = 0;
    int32_t i = 0;
    const int32_t len = int32_t(s.size());
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    // An offset inside a surrogate pair lands after the whole character: for U+1F600 alone, offset
    // 1 gives byte 4.
    while (i < len && n < utf16) {
        UChar32 cp;
        U8_NEXT(b, i, len, cp);
        n += cp > 0xFFFF ? 2 : 1;
    }
    return std::size_t(i);
}

bool replaceRange(std::string& text, TextRange range, std::string_view replacement) {
    const long length = utf16Length(text);
    // The range is checked before conversion because byteOffsetOf clamps, and would quietly turn a
    // bad range into a different edit.
    if (range.location < 0 || range.length < 0 || range.end() > length) return false;
    const std::size_t from = byteOffsetOf(text, range.location);
    const std::size_t to = byteOffsetOf(text, range.end());
    text.replace(from, to - from, replacement);
    return true;
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    if (!it || U_FAILURE(status)) {
        for (char c : text) out.emplace_back(1, c);
        return out;
    }
    it->setText(u);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        std::string piece;
        u.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

long previousCharacterLength(std::string_view text, long utf16) {
    long offset = 0, last = 0;
    for (const std::string& c : characters(text)) {
        const long len = utf16Length(c);
        // A character that reaches past the offset is not counted. At offset 0 the result is 0.
        if (offset + len > utf16) break;
        last = len;
        offset += len;
    }
    return last;
}

// Returns a reference to shared state, so a caller can save, set and restore it.
bool& inputHandOver() {
    static bool handing = false;
    return handing;
}

void keyboardMayHide() {
    // During a hand-over the old input ends before the new one is in place, and hiding here would
    // make the keyboard flicker.
    if (inputHandOver()) return;
    Responder* r = Responder::currentFirstResponder();
    if (dynamic_cast<TextField*>(r) || dynamic_cast<TextView*>(r)) return;
    Keyboard::hide();
}

}  // namespace platform::ui::detail
