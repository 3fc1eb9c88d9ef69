#pragma once
// The country-code picker's model: the countries it is given, grouped by the
// first character of their names (a whole grapheme cluster, no case or
// accent folding; an empty name gives the empty key), each group in the
// given order. Sections are the keys in plain Unicode order (code points
// after canonical normalisation, no locale collation): upper case before
// lower case, "Å" after "Z", the empty key first. There is no search or
// filter: every country is always listed.
//
// A section or row outside the counts is a programming error and stops the
// process.
//
//   SelectCountryCodeViewModel model(CountryCatalogue::countriesOrEmpty());
//   model.onSelectedCountry = [](const Country& c) { ... };
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuorvoManagers/Country.hpp"
#include "platform/uikit/IndexPath.hpp"

namespace quorvo::login {

class SelectCountryCodeViewModel {
public:
    using Country = managers::Country;
    /// Groups in the order their keys first appeared; keys compare under
    /// canonical equivalence.
    using CountriesDictionary = std::vector<std::pair<std::string, std::vector<Country>>>;

    explicit SelectCountryCodeViewModel(const std::vector<Country>& countries);
    virtual ~SelectCountryCodeViewModel() = default;

    /// The user picked a country; set by whoever shows the picker.
    std::function<void(const Country&)> onSelectedCountry;

    const CountriesDictionary& countriesDictionary() const { return countriesDictionary_; }
    /// The keys, sorted; computed on every use.
    std::vector<std::string> sectionKeys() const;
    virtual std::optional<Country> country(platform::ui::IndexPath indexPath) const;
    virtual long numberOfCountries(long section) const;
    virtual std::string sectionTitle(long section) const;

private:
    const std::vector<Country>* countries(const std::string& key) const;
    std::string key(long section) const;

    CountriesDictionary countriesDictionary_;
};

}  // namespace quorvo::login
