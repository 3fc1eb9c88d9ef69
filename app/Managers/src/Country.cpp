/*
 * Reads the bundled country list and turns its JSON into Country values. Loading finds the
 * resource and hands its bytes to the decoder, and two failures stay apart on the way up: missing
 * when the bundle has no such file, unreadable when reading or parsing breaks. The last function
 * folds both into an empty list, for callers with no use for the error.
 */
#include "QuorvoManagers/Country.hpp"

#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace quorvo::managers {

std::expected<std::vector<Country>, CountryCatalogue::Failure> CountryCatalogue::decode(const platform::Data& json) {
    try {
        const auto node = platform::JSONSerialization::jsonObject(json);
        const auto* array = node.arrayValue();
        if (!array) return std::unexpected(Failure::unreadable);
        std::vector<Country> countries;
        countries.reserve(array->size());
        // One bad entry rejects the whole list: an element lacking a string under any of the three
        // keys ends the decode, so a partial catalogue is never returned.
        for (const auto& element : *array) {
            const auto* name = element.find("name");
            const auto* code = element.find("code");
            const auto* dialCode = element.find("dialCode");
            if (!name || !code || !dialCode || !name->stringValue() || !code->stringValue() ||
                !dialCode->stringValue()) {
                return std::unexpected(Failure::unreadable);
            }
            countries.push_back({*name->stringValue(), *code->stringValue(), *dialCode->stringValue()});
        }
        return countries;
    } catch (const std::exception&) {
        return std::unexpected(Failure::unreadable);
    }
}

std::expected<std::vector<Country>, CountryCatalogue::Failure> CountryCatalogue::load() {
    const auto path = platform::Bundle::main()->path("Countries", "json");
    if (!path) return std::unexpected(Failure::missing);
    try {
        return decode(platform::dataContentsOfFile(*path));
    } catch (const std::exception&) {
        return std::unexpected(Failure::unreadable);
    }
}

std::vector<Country> CountryCatalogue::countriesOrEmpty() {
    auto countries = load();
    if (countries) return std::move(*countries);
    // A missing file gives an empty list with no console line; the unreadable case alone is
    // printed.
    if (countries.error() == Failure::unreadable) platform::console::print(std::string(parseFailedLine));
    return {};
}

}  // namespace quorvo::managers
