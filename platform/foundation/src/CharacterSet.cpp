/*
 * Represents sets of Unicode characters as shared, frozen ICU sets, so copying a CharacterSet
 * needs no copy of its contents. Changing or combining sets follows one path: thaw a clone, edit
 * it, and wrap it in a new frozen holder. Predefined sets are built on first request and then kept
 * for the life of the program.
 */
#include "platform/foundation/CharacterSet.hpp"

#include <unicode/uset.h>

#include <utility>

#include "ICUSupport.hpp"
#include "Unicode.hpp"

namespace platform {

// Takes ownership of the USet, freezing it on entry and closing it at the end. After the freeze
// ICU ignores further edits, so all changes must be made before a set is handed over.
struct CharacterSet::Impl {
    USet* set;
    explicit Impl(USet* s) : set(s) { uset_freeze(set); }
    ~Impl() { uset_close(set); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

namespace {
std::shared_ptr<const CharacterSet::Impl> fromPattern(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string p(pattern);
    USet* s = uset_openPattern(icu::uchars(p), icu::ulen(p), &status);
    // A pattern ICU rejects yields no set, so an empty one stands in and Impl still has something
    // valid to freeze and close.
    if (U_FAILURE(status)) s = uset_openEmpty();
    return std::make_shared<const CharacterSet::Impl>(s);
}

// The caller owns the thawed clone and must pass it to an Impl, which will close it.
USet* mutableCopy(const std::shared_ptr<const CharacterSet::Impl>& impl) { return uset_cloneAsThawed(impl->set); }

void addCharacters(USet* s, std::string_view characters) {
    // Walks the text by whole characters, not bytes: each call decodes one and moves i past it, so
    // a multi-byte character is added as a single member.
    std::size_t i = 0;
    while (i < characters.size()) uset_add(s, static_cast<UChar32>(unicode::next(characters, i)));
}

// Letters and digits here are ASCII only, unlike the predefined alphanumerics set, which covers
// every script.
std::shared_ptr<const CharacterSet::Impl> asciiAlphanumericsPlus(std::string_view extra) {
    USet* s = uset_openEmpty();
    uset_addRange(s, 'a', 'z');
    uset_addRange(s, 'A', 'Z');
    uset_addRange(s, '0', '9');
    addCharacters(s, extra);
    return std::make_shared<const CharacterSet::Impl>(s);
}
}  // namespace

// Joining an empty u literal to the pattern makes the whole literal UTF-16. Doubled backslashes in
// the patterns leave the escape for ICU's own parser to read. The static inside each function
// means the pattern is parsed once, on the first call.
#define PLATFORM_PREDEFINED_SET(name, pattern)                                        \
    CharacterSet CharacterSet::name() {                                               \
        static const std::shared_ptr<const Impl> impl = fromPattern(u"" pattern);     \
        return CharacterSet(impl);                                                    \
    }

CharacterSet::CharacterSet() {
    // Default-constructed sets share this one empty holder; later edits replace the pointer and
    // leave it untouched.
    static const std::shared_ptr<const Impl> empty = std::make_shared<const Impl>(uset_openEmpty());
    impl_ = empty;
}

CharacterSet CharacterSet::charactersIn(std::string_view characters) {
    USet* s = uset_openEmpty();
    addCharacters(s, characters);
    return CharacterSet(std::make_shared<const Impl>(s));
}

#define PLATFORM_URL_SET(name, extra)                                              \
    CharacterSet CharacterSet::name() {                                               \
        static const std::shared_ptr<const Impl> impl = asciiAlphanumericsPlus(extra); \
        return CharacterSet(impl);                                                    \
    }

// The lists differ by what would end or split that part of a URL: paths leave out the question
// mark, user and password leave out colon, slash and at sign, and hosts allow square brackets for
// IPv6 literals. The percent sign is in none of them.
PLATFORM_URL_SET(urlQueryAllowed, "!$&'()*+,-./:;=?@_~")
PLATFORM_URL_SET(urlFragmentAllowed, "!$&'()*+,-./:;=?@_~")
PLATFORM_URL_SET(urlPathAllowed, "!$&'()*+,-./:=@_~")
PLATFORM_URL_SET(urlHostAllowed, "!$&'()*+,-.:;=[]_~")
PLATFORM_URL_SET(urlUserAllowed, "!$&'()*+,-.;=_~")
PLATFORM_URL_SET(urlPasswordAllowed, "!$&'()*+,-.;=_~")
#undef PLATFORM_URL_SET

PLATFORM_PREDEFINED_SET(alphanumerics, "[[:L:][:M:][:N:]]")
PLATFORM_PREDEFINED_SET(letters, "[[:L:][:M:]]")
PLATFORM_PREDEFINED_SET(decimalDigits, "[[:Nd:]]")
PLATFORM_PREDEFINED_SET(uppercaseLetters, "[[:Lu:][:Lt:]]")
PLATFORM_PREDEFINED_SET(lowercaseLetters, "[[:Ll:]]")
PLATFORM_PREDEFINED_SET(punctuationCharacters, "[[:P:]]")
PLATFORM_PREDEFINED_SET(symbols, "[[:S:]]")
PLATFORM_PREDEFINED_SET(controlCharacters, "[[:Cc:][:Cf:]]")
PLATFORM_PREDEFINED_SET(whitespaces, "[[:Zs:]\\u0009]")
PLATFORM_PREDEFINED_SET(newlines, "[\\u000A-\\u000D\\u0085\\u2028\\u2029]")

#undef PLATFORM_PREDEFINED_SET

// The separators (Zs, Zl, Zp: the same since Unicode 6.3) and the controls
// that break lines, by their ranges: the property pattern would have ICU
// walk its whole character table for the general category first, which
// the first capitalised word of a start paid for.
CharacterSet CharacterSet::whitespacesAndNewlines() {
    // The lambda is called on the spot, so the set is built once, when first requested.
    static const std::shared_ptr<const Impl> impl = [] {
        // Both ends of a range are included; single characters repeat the same value. The first
        // range covers tab through carriage return.
        static constexpr std::pair<UChar32, UChar32> kRanges[] = {
            {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
            {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
        USet* s = uset_openEmpty();
        for (const auto& [first, last] : kRanges) uset_addRange(s, first, last);
        return std::make_shared<const Impl>(s);
    }();
    return CharacterSet(impl);
}

bool CharacterSet::contains(char32_t scalar) const { return uset_contains(impl_->set, static_cast<UChar32>(scalar)); }

// The complement is taken over the entire Unicode range, so inverting an empty set gives one that
// contains everything.
CharacterSet CharacterSet::inverted() const {
    USet* s = mutableCopy(impl_);
    uset_complement(s);
    return CharacterSet(std::make_shared<const Impl>(s));
}

// The result starts as a copy of this set and the other is merged into it, so neither operand
// changes. Subtracting and intersecting work the same way.
CharacterSet CharacterSet::unioning(const CharacterSet& other) const {
    USet* s = mutableCopy(impl_);
    uset_addAll(s, other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(s));
}

CharacterSet CharacterSet::subtracting(const CharacterSet& other) const {
    USet* s = mutableCopy(impl_);
    uset_removeAll(s, other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(s));
}

CharacterSet CharacterSet::intersection(const CharacterSet& other) const {
    USet* s = mutableCopy(impl_);
    uset_retainAll(s, other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(s));
}

// Replaces the holder instead of editing it, so other CharacterSet values that share the old one
// keep their contents.
void CharacterSet::insertCharacters(std::string_view characters) {
    USet* s = mutableCopy(impl_);
    addCharacters(s, characters);
    impl_ = std::make_shared<const Impl>(s);
}

void CharacterSet::removeCharacters(std::string_view characters) {
    USet* s = mutableCopy(impl_);
    std::size_t i = 0;
    while (i < characters.size()) uset_remove(s, static_cast<UChar32>(unicode::next(characters, i)));
    impl_ = std::make_shared<const Impl>(s);
}

}  // namespace platform
