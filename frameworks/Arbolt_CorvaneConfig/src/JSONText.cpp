#include "JSONText.hpp"

#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace arbolt::detail {

std::string jsonText(const platform::JSONNode& node) {
    try {
        const auto data = platform::JSONSerialization::data(
            node, platform::JSONSerialization::WritingOptions::fragmentsAllowed);
        return std::string(data.view());
    } catch (const platform::Error&) {
        return {};
    }
}

std::optional<platform::JSONObject> jsonObjectFromText(std::string_view text) {
    try {
        auto node = platform::JSONSerialization::jsonObject(text);
        if (auto* object = node.objectValue()) return std::move(*object);
    } catch (const platform::Error&) {
    }
    return std::nullopt;
}

platform::JSONNode jsonFromPropertyList(const platform::PropertyList& value) {
    using Kind = platform::PropertyList::Kind;
    switch (value.kind()) {
        case Kind::string: return *value.stringValue();
        case Kind::integer: return *value.get_if<std::int64_t>();
        case Kind::real: return *value.get_if<double>();
        case Kind::boolean: return *value.get_if<bool>();
        case Kind::date: return value.dateValue()->timeIntervalSinceReferenceDate();
        case Kind::data: return value.dataValue()->base64EncodedString();
        case Kind::array: {
            platform::JSONArray array;
            for (const auto& element : *value.arrayValue()) array.push_back(jsonFromPropertyList(element));
            return array;
        }
        case Kind::dictionary: {
            platform::JSONObject object;
            for (const auto& [key, element] : *value.dictionaryValue()) object.set(key, jsonFromPropertyList(element));
            return object;
        }
    }
    return nullptr;
}

}  // namespace arbolt::detail
