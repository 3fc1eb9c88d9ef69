/*
 * Reads typed values out of a configuration dictionary. Each reader looks the key up and yields
 * nothing both when the key is absent and when its value has another type, so a caller cannot tell
 * the two apart and supplies its own default. What is returned is a copy that no longer depends on
 * the dictionary.
 */
#include "QuorvoManagers/RemoteValues.hpp"

namespace quorvo::managers {

using platform::PropertyList;

std::optional<bool> remoteBool(const PropertyList::Dictionary& configs, std::string_view key) {
    auto it = configs.find(key);
    if (it == configs.end()) return std::nullopt;
    if (const auto* b = it->second.get_if<bool>()) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> remoteInteger(const PropertyList::Dictionary& configs, std::string_view key) {
    auto it = configs.find(key);
    if (it == configs.end()) return std::nullopt;
    if (const auto* n = it->second.get_if<std::int64_t>()) return *n;
    return std::nullopt;
}

std::optional<std::string> remoteString(const PropertyList::Dictionary& configs, std::string_view key) {
    auto it = configs.find(key);
    if (it == configs.end()) return std::nullopt;
    if (const auto* s = it->second.stringValue()) return *s;
    return std::nullopt;
}

std::optional<std::vector<std::string>> remoteStringList(const PropertyList::Dictionary& configs,
                                                         std::string_view key) {
    auto it = configs.find(key);
    if (it == configs.end()) return std::nullopt;
    const auto* array = it->second.arrayValue();
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *array) {
        const auto* text = element.stringValue();
        // One element that is not a string discards the whole list, so a caller never acts on a
        // shortened one. An empty array is different: it gives an empty list, not nothing.
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

std::optional<PropertyList::Dictionary> remoteDictionary(const PropertyList::Dictionary& configs,
                                                         std::string_view key) {
    auto it = configs.find(key);
    if (it == configs.end()) return std::nullopt;
    if (const auto* dictionary = it->second.dictionaryValue()) return *dictionary;
    return std::nullopt;
}

}  // namespace quorvo::managers
