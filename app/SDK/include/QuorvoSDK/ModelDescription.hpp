#pragma once
// The debug description every model object of the app API client prints:
// a line "***** <qualified type name> *****", a line "{", one line per
// stored field (four spaces, the name, ": ", the value's default form for
// an optional value) and a closing "}" without a line break.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvo::sdk {

class ModelDescription {
public:
    explicit ModelDescription(std::string_view qualifiedTypeName);

    /// `Optional("text")` (quotes and backslashes escaped) or `nil`.
    ModelDescription& field(std::string_view name, const std::optional<std::string>& value);
    /// `Optional(true)`, `Optional(false)` or `nil`.
    ModelDescription& field(std::string_view name, const std::optional<bool>& value);
    /// A value already in its printed form.
    ModelDescription& rawField(std::string_view name, std::string printed);

    std::string text() const;

    /// The printed form of an optional text: `Optional("...")` or `nil`.
    static std::string optionalText(const std::optional<std::string>& value);

private:
    std::string typeName_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace quorvo::sdk
