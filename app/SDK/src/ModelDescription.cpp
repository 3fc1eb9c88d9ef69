#include "QuorvoSDK/ModelDescription.hpp"

namespace quorvo::sdk {
namespace {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

ModelDescription::ModelDescription(std::string_view qualifiedTypeName) : typeName_(qualifiedTypeName) {}

std::string ModelDescription::optionalText(const std::optional<std::string>& value) {
    return value ? "Optional(" + quoted(*value) + ")" : "nil";
}

ModelDescription& ModelDescription::field(std::string_view name, const std::optional<std::string>& value) {
    return rawField(name, optionalText(value));
}

ModelDescription& ModelDescription::field(std::string_view name, const std::optional<bool>& value) {
    return rawField(name, value ? (*value ? "Optional(true)" : "Optional(false)") : "nil");
}

ModelDescription& ModelDescription::rawField(std::string_view name, std::string printed) {
    fields_.emplace_back(std::string(name), std::move(printed));
    return *this;
}

std::string ModelDescription::text() const {
    std::string out = "***** " + typeName_ + " *****\n{\n";
    for (const auto& [name, value] : fields_) out += "    " + name + ": " + value + "\n";
    out += "}";
    return out;
}

}  // namespace quorvo::sdk
