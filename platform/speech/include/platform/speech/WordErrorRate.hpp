#pragma once
// How far a recognised text is from what was said: the words of both are
// aligned with the fewest substitutions, deletions and insertions (a
// Levenshtein alignment over words), and the word error rate is their sum
// over the number of words said.
//
//   auto score = alignWords("he was not an ill disposed young man",
//                           "he was not an illness young man");
//   score.errors();  // 2 (one substitution, one deletion)
//   score.rate();    // 0.25
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::speech {

/// The words of a text as they are compared: lower case, split at white
/// space, with the punctuation around a word dropped (an apostrophe inside
/// it stays: "don't"), and the sentence markers "<s>" and "</s>" of
/// reference files left out.
std::vector<std::string> comparableWords(std::string_view text);

struct WordAlignment {
    std::size_t referenceWords = 0;
    std::size_t substitutions = 0;
    std::size_t deletions = 0;
    std::size_t insertions = 0;

    std::size_t errors() const noexcept { return substitutions + deletions + insertions; }
    /// Errors per reference word; 0 for an empty reference heard as nothing,
    /// and the insertions themselves when nothing was said.
    double rate() const noexcept;

    WordAlignment& operator+=(const WordAlignment& other) noexcept;
};

/// The best alignment of `hypothesis` against `reference` (compared with
/// `comparableWords`). Costs memory of the product of the two word counts.
WordAlignment alignWords(std::string_view reference, std::string_view hypothesis);

}  // namespace platform::speech
