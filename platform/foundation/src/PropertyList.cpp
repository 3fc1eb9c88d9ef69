#include "platform/foundation/PropertyList.hpp"

#include "platform/foundation/ObjectDescription.hpp"

namespace platform {
namespace {

std::string nested(const PropertyList& value) {
    if (const auto* s = value.stringValue()) return description::nestedText(*s);
    return description::indented(value.description());
}

}  // namespace

std::optional<double> PropertyList::numberValue() const noexcept {
    if (const auto* i = get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* d = get_if<double>()) return *d;
    if (const auto* b = get_if<bool>()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

const PropertyList* PropertyList::find(std::string_view key) const noexcept {
    const auto* dict = dictionaryValue();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

std::string PropertyList::description() const {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return description::ofDouble(d); }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(Date d) const { return description::ofDate(d); }
        std::string operator()(const Data& d) const { return description::ofData(d); }
        std::string operator()(const Array& a) const {
            std::vector<std::string> elements;
            for (const auto& v : a) elements.push_back(nested(v));
            return description::ofArray(elements);
        }
        std::string operator()(const Dictionary& d) const {
            std::vector<std::pair<std::string, std::string>> entries;
            for (const auto& [k, v] : d) entries.emplace_back(description::nestedText(k), nested(v));
            return description::ofDictionary(entries);
        }
    };
    return std::visit(Visitor{}, v_);
}

}  // namespace platform
