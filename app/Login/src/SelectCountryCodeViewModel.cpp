/*
 * Groups countries by the first character of their name and serves them by section and row. The
 * constructor builds the groups in the order of the input; sectionKeys() sorts the keys on each
 * call, and that sorted order defines the section numbers. Lookups turn a section into its key and
 * then find the group by key.
 */
#include "QuorvoLogin/SelectCountryCodeViewModel.hpp"

#include <algorithm>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::login {

SelectCountryCodeViewModel::SelectCountryCodeViewModel(const std::vector<Country>& countries) {
    for (const auto& country : countries) {
        // A grapheme is a whole visible character, so a letter followed by a combining accent
        // stays in one piece.
        const auto characters = platform::graphemes(country.name);
        const std::string key = characters.empty() ? std::string() : characters.front();
        // Equivalent spellings share a group: a precomposed É and an E with a combining accent
        // meet under whichever came first. Austria, Belgium, Albania give A with Austria and
        // Albania, in that order, and B with Belgium.
        auto it = std::find_if(countriesDictionary_.begin(), countriesDictionary_.end(),
                               [&](const auto& group) { return platform::canonicallyEquivalent(group.first, key); });
        if (it == countriesDictionary_.end()) {
            countriesDictionary_.emplace_back(key, std::vector<Country>{country});
        } else {
            it->second.push_back(country);
        }
    }
}

std::vector<std::string> SelectCountryCodeViewModel::sectionKeys() const {
    std::vector<std::string> keys;
    keys.reserve(countriesDictionary_.size());
    for (const auto& group : countriesDictionary_) keys.push_back(group.first);
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return platform::compareCanonically(a, b) < 0; });
    return keys;
}

// The result points into the model's own storage and is null when no group has the key.
const std::vector<managers::Country>* SelectCountryCodeViewModel::countries(const std::string& key) const {
    for (const auto& group : countriesDictionary_) {
        if (platform::canonicallyEquivalent(group.first, key)) return &group.second;
    }
    return nullptr;
}

std::string SelectCountryCodeViewModel::key(long section) const {
    const auto keys = sectionKeys();
    // The negative case is tested before the cast, which would turn it into a huge index.
    if (section < 0 || section >= static_cast<long>(keys.size())) {
        platform::fatalError("SelectCountryCodeViewModel: section " + std::to_string(section) + " is out of range");
    }
    return keys[static_cast<std::size_t>(section)];
}

// A bad section or row is a programming error and stops the program. The country is returned as a
// copy, so the caller may move from it, as cellForRow does.
std::optional<managers::Country> SelectCountryCodeViewModel::country(platform::ui::IndexPath indexPath) const {
    const auto* list = countries(key(indexPath.section));
    if (!list) return std::nullopt;
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(list->size())) {
        platform::fatalError("SelectCountryCodeViewModel: row " + std::to_string(indexPath.row) + " is out of range");
    }
    return (*list)[static_cast<std::size_t>(indexPath.row)];
}

long SelectCountryCodeViewModel::numberOfCountries(long section) const {
    const auto* list = countries(key(section));
    return list ? static_cast<long>(list->size()) : 0;
}

std::string SelectCountryCodeViewModel::sectionTitle(long section) const { return key(section); }

}  // namespace quorvo::login
