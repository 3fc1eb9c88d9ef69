#pragma once
// The error of the backend client. Each case carries what the failure
// concerns; errors of any type ride along as exception pointers. Its
// description is its only text (also its localized description).
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "Brasko/JSONValue.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace vantor {

class VantorError : public platform::Error {
public:
    /// The body of a successful answer could not be decoded as the expected type.
    struct InvalidResponseType {
        std::exception_ptr error;
    };
    /// The backend answered with an error status whose body is not the error body.
    struct InvalidErrorResponseType {
        std::exception_ptr error;
        platform::Data responseBody;
        std::int64_t statusCode = 0;
    };
    /// The request could not be built.
    struct InvalidRequest {
        std::exception_ptr error;
    };
    /// The transport failed; no error when the answer was not an HTTP answer.
    struct NetworkRequestFailed {
        std::exception_ptr error;
    };
    /// The backend answered with an error status and a readable error body.
    struct ServerErrorResponse {
        std::int64_t code = 0;
        std::int64_t httpStatusCode = 0;
        std::string message;
        std::optional<std::string> devMessage;
        std::map<std::string, brasko::JSONValue> otherFields;
    };
    /// The cases, in declaration order (the order gives the error code).
    using Case = std::variant<InvalidResponseType, InvalidErrorResponseType, InvalidRequest, NetworkRequestFailed,
                              ServerErrorResponse>;

    explicit VantorError(Case value);

    static VantorError invalidResponseType(std::exception_ptr error) {
        return VantorError(InvalidResponseType{std::move(error)});
    }
    static VantorError invalidErrorResponseType(std::exception_ptr error, platform::Data responseBody,
                                                std::int64_t statusCode) {
        return VantorError(InvalidErrorResponseType{std::move(error), std::move(responseBody), statusCode});
    }
    static VantorError invalidRequest(std::exception_ptr error) { return VantorError(InvalidRequest{std::move(error)}); }
    static VantorError networkRequestFailed(std::exception_ptr error = nullptr) {
        return VantorError(NetworkRequestFailed{std::move(error)});
    }
    static VantorError serverErrorResponse(std::int64_t code, std::int64_t httpStatusCode, std::string message,
                                           std::optional<std::string> devMessage,
                                           std::map<std::string, brasko::JSONValue> otherFields) {
        return VantorError(ServerErrorResponse{code, httpStatusCode, std::move(message), std::move(devMessage),
                                               std::move(otherFields)});
    }

    const Case& value() const noexcept { return value_; }
    /// The case's payload when it is that case; null otherwise.
    template <class C>
    const C* as() const noexcept {
        return std::get_if<C>(&value_);
    }

    /// - invalidResponseType: "The response data from a server response couldn't be decoded: <debug>"
    /// - invalidErrorResponseType: "The error data from a server response couldn't be decoded: <debug>"
    /// - invalidRequest: "The request is invalid: Optional(<debug>)"
    /// - networkRequestFailed: "Network request failed: <debug>" or "... N/A"
    /// - serverErrorResponse: four lines "HTTP status code: 400", "Vantor error 12: m",
    ///   "Dev message: <nil>", "Params: [:]" (or ["key": value, ...]).
    /// <debug> is the carried error's debug description.
    std::string description() const override;
    std::string localizedDescription() const override { return description(); }

private:
    Case value_;
};

}  // namespace vantor
