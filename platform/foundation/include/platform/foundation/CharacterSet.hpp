#pragma once
// Sets of Unicode scalars (the platform's CharacterSet), with the platform's
// predefined sets. A value; copies share the underlying set until changed.
#include <memory>
#include <string_view>

namespace platform {

class CharacterSet {
public:
    /// The empty set.
    CharacterSet();
    /// `CharacterSet(charactersIn:)`.
    static CharacterSet charactersIn(std::string_view characters);

    /// ASCII letters and digits plus "!$&'()*+,-./:;=?@_~".
    static CharacterSet urlQueryAllowed();
    /// Same characters as the query set.
    static CharacterSet urlFragmentAllowed();
    /// ASCII letters and digits plus "!$&'()*+,-./:=@_~".
    static CharacterSet urlPathAllowed();
    /// ASCII letters and digits plus "!$&'()*+,-.:;=[]_~".
    static CharacterSet urlHostAllowed();
    /// ASCII letters and digits plus "!$&'()*+,-.;=_~".
    static CharacterSet urlUserAllowed();
    static CharacterSet urlPasswordAllowed();
    /// Unicode letters, marks and numbers.
    static CharacterSet alphanumerics();
    static CharacterSet letters();
    static CharacterSet decimalDigits();
    static CharacterSet uppercaseLetters();
    static CharacterSet lowercaseLetters();
    static CharacterSet punctuationCharacters();
    static CharacterSet symbols();
    static CharacterSet controlCharacters();
    /// Space separators and tab.
    static CharacterSet whitespaces();
    /// U+000A–U+000D, U+0085, U+2028, U+2029.
    static CharacterSet newlines();
    /// Separators, tab, U+000A–U+000D and U+0085.
    static CharacterSet whitespacesAndNewlines();

    bool contains(char32_t scalar) const;

    CharacterSet inverted() const;
    CharacterSet unioning(const CharacterSet& other) const;
    CharacterSet subtracting(const CharacterSet& other) const;
    CharacterSet intersection(const CharacterSet& other) const;
    /// `insert(charactersIn:)` and `remove(charactersIn:)`.
    void insertCharacters(std::string_view characters);
    void removeCharacters(std::string_view characters);

    struct Impl;

private:
    explicit CharacterSet(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
