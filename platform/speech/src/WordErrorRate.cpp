/*
 * Scores a recognised text against what was said. Both texts become lists of bare lower-case
 * words, and a table filled row by row finds the cheapest way to turn one list into the other.
 * Each cell carries its edit counts along with its cost, so the totals are read from the last cell
 * without walking back, and two rows are enough.
 */
#include "platform/speech/WordErrorRate.hpp"

#include <algorithm>
#include <cctype>

namespace platform::speech {
namespace {

// Bytes from 0x80 up belong to UTF-8 letters and count as part of a word.
bool isWordCharacter(unsigned char c) { return std::isalnum(c) || c == '\'' || c >= 0x80; }

/// One cell of the alignment table: the cheapest way to this point and the
/// kinds of edit it takes.
struct AlignmentCell {
    std::size_t cost = 0;
    std::size_t substitutions = 0;
    std::size_t deletions = 0;
    std::size_t insertions = 0;
};

}  // namespace

std::vector<std::string> comparableWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        std::string_view token = text.substr(at, end - at);
        at = end;
        // Tested before the punctuation is stripped, which would turn both markers into the word
        // "s".
        if (token == "<s>" || token == "</s>") continue;
        while (!token.empty() && !isWordCharacter(static_cast<unsigned char>(token.front()))) token.remove_prefix(1);
        while (!token.empty() && !isWordCharacter(static_cast<unsigned char>(token.back()))) token.remove_suffix(1);
        while (!token.empty() && token.front() == '\'') token.remove_prefix(1);
        while (!token.empty() && token.back() == '\'') token.remove_suffix(1);
        // Reached for a lone dash, for instance, and for blanks at the end of the text.
        if (token.empty()) continue;
        std::string word(token);
        // Only ASCII is lowered; changing single bytes of a UTF-8 sequence could break it.
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) {
            return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
        });
        words.push_back(std::move(word));
    }
    return words;
}

double WordAlignment::rate() const noexcept {
    if (referenceWords == 0) return static_cast<double>(insertions);
    return static_cast<double>(errors()) / static_cast<double>(referenceWords);
}

// Adding counts weights each text by its length: 1 error in 2 words plus 0 in 8 rates 0.1, not the
// mean 0.25.
WordAlignment& WordAlignment::operator+=(const WordAlignment& other) noexcept {
    referenceWords += other.referenceWords;
    substitutions += other.substitutions;
    deletions += other.deletions;
    insertions += other.insertions;
    return *this;
}

WordAlignment alignWords(std::string_view reference, std::string_view hypothesis) {
    const auto said = comparableWords(reference);
    const auto heard = comparableWords(hypothesis);
    // Two rows of the table: row i aligns the first i words said.
    std::vector<AlignmentCell> previous(heard.size() + 1), current(heard.size() + 1);
    // Nothing said yet: the j words heard so far are all insertions.
    for (std::size_t j = 0; j <= heard.size(); ++j) previous[j] = {j, 0, 0, j};
    for (std::size_t i = 1; i <= said.size(); ++i) {
        current[0] = {i, 0, i, 0};
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            const bool same = said[i - 1] == heard[j - 1];
            // Starts from the diagonal, a match or a substitution. The comparisons below are
            // strict, so it wins ties: "a b" heard as "b c" counts as two substitutions, not a
            // deletion and an insertion.
            AlignmentCell best = previous[j - 1];
            best.cost += same ? 0 : 1;
            best.substitutions += same ? 0 : 1;
            if (previous[j].cost + 1 < best.cost) {
                best = previous[j];
                ++best.cost;
                ++best.deletions;
            }
            if (current[j - 1].cost + 1 < best.cost) {
                best = current[j - 1];
                ++best.cost;
                ++best.insertions;
            }
            current[j] = best;
        }
        std::swap(previous, current);
    }
    // The swap left the finished row in previous; with no words said, it is still the first row,
    // all insertions.
    const auto& end = previous[heard.size()];
    return {said.size(), end.substitutions, end.deletions, end.insertions};
}

}  // namespace platform::speech
