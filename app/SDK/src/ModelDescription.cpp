/*
 * Builds the printed form of a model: a line with the type name, then one indented line per field
 * between braces. The field overloads format an optional value and append it through rawField,
 * which returns the object so that calls can be chained. text() joins the lines in the order they
 * were added.
 */
#include "QuorvoSDK/ModelDescription.hpp"

#include "platform/foundation/ObjectDescription.hpp"

namespace quorvo::sdk {
using platform::description::debugQuoted;

ModelDescription::ModelDescription(std::string_view qualifiedTypeName) : typeName_(qualifiedTypeName) {}

std::string ModelDescription::optionalText(const std::optional<std::string>& value) {
    return value ? "Optional(" + debugQuoted(*value) + ")" : "nil";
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
    // A type T with one empty field a gives four lines, "***** T *****", "{", "    a: nil" and
    // "}", with no line break at the end.
    std::string out = "***** " + typeName_ + " *****\n{\n";
    for (const auto& [name, value] : fields_) out += "    " + name + ": " + value + "\n";
    out += "}";
    return out;
}

}  // namespace quorvo::sdk
