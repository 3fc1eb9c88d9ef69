/*
 * Turns the keychain's contents into a JSON document and back. Each value becomes an object with a
 * single member named after the value's kind, and arrays and dictionaries recurse through the same
 * pair of functions. Both ways of encoding produce one text for each item and join them in one
 * shared routine, so a document built from kept texts matches one encoded from scratch. Decoding
 * is all or nothing: one malformed item or value makes the whole result empty.
 */
#include "KeychainCoding.hpp"

#include <cmath>
#include <unordered_map>
#include <vector>
#include "platform/foundation/NlohmannJSON.hpp"

namespace platform::security::coding {
namespace {

using json = nlohmann::json;

std::string base64(const SecData& data) { return data.base64EncodedString(); }

std::optional<SecData> unbase64(const std::string& text) { return SecData::fromBase64(text); }

// JSON has no literal for NaN or the infinities, and the library would dump them as null, which
// decodeDouble refuses. They travel as strings instead.
json encodeDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

std::optional<double> decodeDouble(const json& j) {
    // An integer literal is accepted too, so 2 reads as 2.0.
    if (j.is_number()) return j.get<double>();
    if (j == "nan") return std::nan("");
    if (j == "inf") return INFINITY;
    if (j == "-inf") return -INFINITY;
    return std::nullopt;
}

json encodeValue(const SecValue& value) {
    struct Visitor {
        // The doubled braces are a list of one name and value pair, which the library turns into
        // an object, here {"null":true}.
        json operator()(std::monostate) const { return {{"null", true}}; }
        json operator()(bool b) const { return {{"bool", b}}; }
        json operator()(std::int64_t i) const { return {{"int", i}}; }
        json operator()(double d) const { return {{"real", encodeDouble(d)}}; }
        json operator()(const std::string& s) const { return {{"string", s}}; }
        json operator()(const SecData& d) const { return {{"data", base64(d)}}; }
        json operator()(const SecValue::Date& d) const {
            return {{"date", encodeDouble(d.timeIntervalSinceReferenceDate())}};
        }
        json operator()(const SecValue::Array& a) const {
            // Starts as an explicit array so that an empty one is written as [] and not as null.
            json items = json::array();
            for (const auto& v : a) items.push_back(encodeValue(v));
            return {{"array", items}};
        }
        json operator()(const SecDictionary& d) const {
            // A key can be of any kind, which a JSON member name cannot hold, so entries are
            // written as pairs. The list also keeps their order.
            json entries = json::array();
            for (const auto& [k, v] : d.entries()) {
                entries.push_back(json::array({encodeValue(k), encodeValue(v)}));
            }
            return {{"dict", entries}};
        }
        json operator()(const SecValue::Opaque& o) const {
            return {{"opaque", json::array({o.typeName, o.description})}};
        }
    };
    return std::visit(Visitor{}, value.storage());
}

std::optional<SecValue> decodeValue(const json& j) {
    // With two members it would be unclear which tag counts, so {"int":1,"bool":true} is refused.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const std::string& tag = j.begin().key();
    const json& v = j.begin().value();
    if (tag == "null") return SecValue();
    if (tag == "bool" && v.is_boolean()) return SecValue(v.get<bool>());
    // A literal with a fraction part, such as 5.0, is not an integer to the parser and is refused
    // under this tag.
    if (tag == "int" && v.is_number_integer()) return SecValue(v.get<std::int64_t>());
    if (tag == "real") {
        if (auto d = decodeDouble(v)) return SecValue(*d);
        return std::nullopt;
    }
    if (tag == "string" && v.is_string()) return SecValue(v.get<std::string>());
    if (tag == "data" && v.is_string()) {
        if (auto d = unbase64(v.get<std::string>())) return SecValue(std::move(*d));
        return std::nullopt;
    }
    if (tag == "date") {
        if (auto d = decodeDouble(v)) return SecValue(SecValue::Date::withTimeIntervalSinceReferenceDate(*d));
        return std::nullopt;
    }
    if (tag == "array" && v.is_array()) {
        SecValue::Array out;
        for (const auto& item : v) {
            auto decoded = decodeValue(item);
            if (!decoded) return std::nullopt;
            out.push_back(std::move(*decoded));
        }
        return SecValue(std::move(out));
    }
    if (tag == "dict" && v.is_array()) {
        SecDictionary out;
        for (const auto& entry : v) {
            if (!entry.is_array() || entry.size() != 2) return std::nullopt;
            auto key = decodeValue(entry[0]);
            auto value = decodeValue(entry[1]);
            if (!key || !value) return std::nullopt;
            // A key that comes twice keeps its first place and takes the later value: a=1, b=2,
            // a=3 reads as a=3, b=2.
            out.set(std::move(*key), std::move(*value));
        }
        return SecValue(std::move(out));
    }
    if (tag == "opaque" && v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_string()) {
        return SecValue(SecValue::Opaque{v[0].get<std::string>(), v[1].get<std::string>()});
    }
    // Reached by an unknown tag and by a known one whose value has the wrong JSON type.
    return std::nullopt;
}

// The library's object sorts its names, so the text runs attributes, data, rowid whatever order
// they are listed in here.
std::string encodeItem(const KeychainItem& item) {
    const json entry = {{"rowid", item.rowId}, {"attributes", encodeValue(item.attributes)}, {"data", base64(item.data)}};
    return entry.dump();
}

// The document's keys are written in their sorted order ("items",
// "nextRowId", "version") and without spaces, as a JSON object dumps them.
std::string encodeDocument(std::int64_t nextRowId, std::span<const std::string* const> itemTexts) {
    // The fixed text takes 10 + 14 + 13 = 37 characters, which leaves 11 for the row number. A
    // longer number costs only a reallocation.
    std::size_t length = 48;
    for (const auto* text : itemTexts) length += text->size() + 1;
    std::string out;
    out.reserve(length);
    out += R"({"items":[)";
    for (std::size_t i = 0; i < itemTexts.size(); ++i) {
        if (i) out += ',';
        out += *itemTexts[i];
    }
    out += R"(],"nextRowId":)";
    out += json(nextRowId).dump();
    // decode refuses any version but this one, so the two must change together.
    out += R"(,"version":1})";
    return out;
}

}  // namespace

std::string encode(const KeychainContents& contents) {
    std::vector<std::string> texts;
    texts.reserve(contents.items.size());
    for (const auto& item : contents.items) texts.push_back(encodeItem(item));
    std::vector<const std::string*> order;
    order.reserve(texts.size());
    // Addresses are taken only once texts is complete, since growth could move the strings.
    for (const auto& text : texts) order.push_back(&text);
    return encodeDocument(contents.nextRowId, order);
}

// Drops the texts of the changed rows, then builds a new map from the rows in contents. With rows
// 1 and 2 kept, 2 changed and 3 new, row 1's text is reused while 2 and 3 are encoded.
std::string ItemTexts::encode(const KeychainContents& contents, std::span<const std::int64_t> changed) {
    for (const auto row : changed) texts_.erase(row);
    std::unordered_map<std::int64_t, std::string> next;
    next.reserve(contents.items.size());
    std::vector<const std::string*> order;
    order.reserve(contents.items.size());
    try {
        for (const auto& item : contents.items) {
            auto [slot, added] = next.try_emplace(item.rowId);
            if (!added) {
                // Two items of one row (a store written elsewhere): nothing
                // is kept by row, and every item is encoded.
                texts_.clear();
                return coding::encode(contents);
            }
            const auto kept = texts_.find(item.rowId);
            slot->second = kept != texts_.end() ? kept->second : encodeItem(item);
            // An unordered_map does not move its elements when it grows, so this address holds
            // while later rows are added.
            order.push_back(&slot->second);
        }
    } catch (...) {
        // encodeItem can throw, for one on a string that is not valid UTF-8. With nothing kept,
        // the next call encodes every item.
        texts_.clear();
        throw;
    }
    std::string document = encodeDocument(contents.nextRowId, order);
    // Replacing the whole map also drops the texts of rows that are no longer in contents.
    texts_ = std::move(next);
    return document;
}

std::optional<KeychainContents> decode(const std::string& text) {
    json doc = platform::parseJSONDocument(text);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto version = doc.find("version");
    auto next = doc.find("nextRowId");
    auto items = doc.find("items");
    if (version == doc.end() || *version != 1 || next == doc.end() || !next->is_number_integer() ||
        items == doc.end() || !items->is_array()) {
        return std::nullopt;
    }
    KeychainContents out;
    out.nextRowId = next->get<std::int64_t>();
    for (const auto& entry : *items) {
        // Presence and type are tested before each typed read, because reading a missing member or
        // a wrong type is an error in the library.
        if (!entry.is_object() || !entry.contains("rowid") || !entry["rowid"].is_number_integer() ||
            !entry.contains("data") || !entry["data"].is_string() || !entry.contains("attributes")) {
            return std::nullopt;
        }
        auto attributes = decodeValue(entry["attributes"]);
        auto data = unbase64(entry["data"].get<std::string>());
        if (!attributes || !attributes->is<SecDictionary>() || !data) return std::nullopt;
        KeychainItem item;
        item.rowId = entry["rowid"].get<std::int64_t>();
        item.attributes = *attributes->get_if<SecDictionary>();
        item.data = std::move(*data);
        // Keeps the next row number above every row read, so a new item cannot take a used one:
        // nextRowId 2 with an item in row 5 becomes 6.
        if (item.rowId >= out.nextRowId) out.nextRowId = item.rowId + 1;
        out.items.push_back(std::move(item));
    }
    return out;
}

}  // namespace platform::security::coding
