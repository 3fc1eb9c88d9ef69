#pragma once
// The error a decoder throws: its kind, the type or key concerned, and a
// context with the coding path, a debug description and an optional
// underlying error. Its texts come from CodingErrorTexts.hpp. As an NSError
// it is in NSCocoaErrorDomain with code 4865 (value or key not found) or
// 4864 (type mismatch, corrupted data).
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/Error.hpp"

namespace platform {

class DecodingError : public Error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    struct Context {
        CodingPath codingPath;
        std::string debugDescription;
        std::shared_ptr<const Error> underlyingError;
    };

    // Copies, moves and the destructor are defined in DecodingError.cpp
    // (the context's code is generated once).
    DecodingError(const DecodingError&);
    DecodingError(DecodingError&&);
    DecodingError& operator=(const DecodingError&);
    DecodingError& operator=(DecodingError&&);
    ~DecodingError() override;

    static DecodingError typeMismatch(std::string typeName, Context context);
    static DecodingError valueNotFound(std::string typeName, Context context);
    static DecodingError keyNotFound(CodingKey key, Context context);
    static DecodingError dataCorrupted(Context context);

    Kind kind() const noexcept { return kind_; }
    /// The type that was expected (type mismatch, value not found); else empty.
    const std::string& typeName() const noexcept { return typeName_; }
    /// The missing key (key not found).
    const std::optional<CodingKey>& key() const noexcept { return key_; }
    const Context& context() const noexcept { return context_; }
    const CodingPath& codingPath() const noexcept { return context_.codingPath; }
    const std::string& debugDescriptionText() const noexcept { return context_.debugDescription; }

    /// "typeMismatch", "valueNotFound", "keyNotFound" or "dataCorrupted".
    static std::string_view kindName(Kind kind) noexcept;

    /// The printed form, e.g.
    /// keyNotFound(CodingKeys(stringValue: "id", intValue: nil), Context(codingPath: [],
    /// debugDescription: "No value associated with key ...", underlyingError: nil))
    std::string description() const override;
    /// "Context(codingPath: [...], debugDescription: "...", underlyingError: nil)".
    static std::string describe(const Context& context);

private:
    DecodingError(Kind kind, std::string typeName, std::optional<CodingKey> key, Context context);

    Kind kind_;
    std::string typeName_;
    std::optional<CodingKey> key_;
    Context context_;
};

}  // namespace platform
