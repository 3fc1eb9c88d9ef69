/*
 * Exercises helpers that merge, transform and edit dictionaries. The first tests check that
 * merging and mapping build new dictionaries, while set and removeValue change the one passed in.
 * Removal by key path walks dot-separated segments through nested dictionaries, which may sit
 * inside std::any, a plain map type or a std::variant. Its bool result says whether an entry was
 * really removed.
 */
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "Brasko/DictionaryHelpers.hpp"

namespace brasko {
namespace {

using Counts = std::unordered_map<std::string, int>;
using AnyDictionary = std::unordered_map<std::string, std::any>;

TEST(DictionaryHelpers, MergedLetsTheArgumentWin) {
    const Counts base{{"a", 1}, {"b", 2}};
    // Key b is in both operands, with 2 in the base and 3 in the argument, and the result takes 3.
    // Keys found on one side only are kept.
    EXPECT_EQ(merged(base, Counts{{"b", 3}, {"c", 4}}), (Counts{{"a", 1}, {"b", 3}, {"c", 4}}));
    EXPECT_EQ(merged(base, Counts{}), base);
    // Merging must leave its first operand as it was.
    EXPECT_EQ(base, (Counts{{"a", 1}, {"b", 2}}));
}

TEST(DictionaryHelpers, MapKeyedValuesSeesEveryKeyOnce) {
    EXPECT_TRUE(mapKeyedValues(Counts{}, [](const std::string&, int v) { return v; }).empty());
    // Counts the calls per key. Iteration order of an unordered_map is unspecified, so the checks
    // compare whole maps and not a sequence of calls.
    std::map<std::string, int> seen;
    const auto texts = mapKeyedValues(Counts{{"a", 1}, {"b", 2}}, [&](const std::string& k, int v) {
        ++seen[k];
        return k + "=" + std::to_string(v);
    });
    EXPECT_EQ(texts, (std::unordered_map<std::string, std::string>{{"a", "a=1"}, {"b", "b=2"}}));
    EXPECT_EQ(seen, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
}

TEST(DictionaryHelpers, SetIfPresent) {
    Counts counts{{"a", 1}};
    set(counts, "a", std::nullopt);
    set(counts, "z", std::nullopt);
    // A nullopt neither erases the existing key a nor creates the key z.
    EXPECT_EQ(counts, (Counts{{"a", 1}}));
    set(counts, "a", 5);
    set(counts, "b", 6);
    EXPECT_EQ(counts, (Counts{{"a", 5}, {"b", 6}}));
}

AnyDictionary userDictionary() {
    return AnyDictionary{{"user", AnyDictionary{{"name", std::string("Ann")}, {"id", 7}}},
                         {"name", std::string("plain")}};
}

TEST(DictionaryHelpers, RemoveValueForKeyPathInNestedAnyDictionaries) {
    AnyDictionary dictionary = userDictionary();
    EXPECT_TRUE(removeValue(dictionary, "user.name"));
    // The reference looks into the stored dictionary itself. any_cast would throw if the removal
    // had left some other type under user.
    const auto& user = std::any_cast<const AnyDictionary&>(dictionary.at("user"));
    EXPECT_EQ(user.count("name"), 0U);
    EXPECT_EQ(user.count("id"), 1U);

    EXPECT_FALSE(removeValue(dictionary, "user.age"));
    // A failed removal must leave the inner dictionary untouched, so id is still there.
    EXPECT_EQ(std::any_cast<const AnyDictionary&>(dictionary.at("user")).size(), 1U);
    EXPECT_FALSE(removeValue(dictionary, "name.first"));  // "name" is a string
    EXPECT_FALSE(removeValue(dictionary, "missing.key"));
    EXPECT_EQ(dictionary.count("name"), 1U);
}

TEST(DictionaryHelpers, RemoveValueForKeyPathSingleAndEmptySegments) {
    AnyDictionary dictionary = userDictionary();
    EXPECT_TRUE(removeValue(dictionary, "name"));
    // The first call already took the entry out, so repeating it finds nothing and reports false.
    EXPECT_FALSE(removeValue(dictionary, "name"));
    EXPECT_FALSE(removeValue(dictionary, ""));
    dictionary[""] = 1;
    EXPECT_TRUE(removeValue(dictionary, ""));
    // "user..name" has an empty middle segment: no such inner key.
    EXPECT_FALSE(removeValue(dictionary, "user..name"));
}

TEST(DictionaryHelpers, RemoveValueForKeyPathThroughTypedAndVariantValues) {
    using Inner = std::map<std::string, int>;
    // The inner map is reached by its static type here, with no std::any to unwrap.
    std::map<std::string, Inner> typed{{"limits", Inner{{"max", 3}, {"min", 1}}}};
    EXPECT_TRUE(removeValue(typed, "limits.max"));
    EXPECT_EQ(typed.at("limits"), (Inner{{"min", 1}}));

    using Value = std::variant<int, Inner>;
    std::unordered_map<std::string, Value> mixed{{"n", 1}, {"inner", Inner{{"k", 2}}}};
    // n holds the int alternative of the variant, so the path cannot descend into it.
    EXPECT_FALSE(removeValue(mixed, "n.k"));
    EXPECT_TRUE(removeValue(mixed, "inner.k"));
    // Removing the last inner entry leaves an empty map under its key; the parent entry is not
    // pruned.
    EXPECT_TRUE(std::get<Inner>(mixed.at("inner")).empty());
}

}  // namespace
}  // namespace brasko
