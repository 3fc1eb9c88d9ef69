#pragma once
// One synchronous HTTP exchange with the monitoring service: a JSON request
// through the shared URL session, the calling thread blocked until the
// answer is classified into the response body or a RequestExecutor::Error.
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/net/URLResponse.hpp"

namespace tinglet {

struct RequestExecutor {
    enum class HTTPMethod { post, get };

    /// The failures of one exchange; the code is the case's position (0-4).
    class Error : public platform::Error {
    public:
        enum class Kind { generic, unsuccessfulResponse, decodingFailed, unavailableResponseData, malformedResponse };

        static Error generic(std::exception_ptr error);
        static Error unsuccessfulResponse(int statusCode, std::optional<platform::Data> responseData);
        static Error decodingFailed(std::string text);
        static Error unavailableResponseData();
        static Error malformedResponse();

        Kind kind() const noexcept { return kind_; }
        const std::exception_ptr& wrapped() const noexcept { return wrapped_; }
        int statusCode() const noexcept { return statusCode_; }
        const std::optional<platform::Data>& responseData() const noexcept { return responseData_; }

        std::string localizedDescription() const override;
        std::string description() const override;

    private:
        explicit Error(Kind kind);
        Kind kind_;
        std::exception_ptr wrapped_;
        int statusCode_ = 0;
        std::optional<platform::Data> responseData_;
        std::string text_;
    };

    /// A request body: the bytes of the value encoded with the caller's
    /// encoder, or the error the encoding threw.
    using Body = std::function<platform::Data()>;
    using Result = std::expected<platform::Data, Error>;

    std::function<Result(const platform::URL& url, HTTPMethod method,
                         const std::map<std::string, std::string>& query, const std::optional<Body>& body)>
        _syncExecute;

    Result syncExecute(const platform::URL& url, HTTPMethod method, const std::map<std::string, std::string>& query,
                       const std::optional<Body>& body = std::nullopt) const {
        return _syncExecute(url, method, query, body);
    }

    /// The executor over the shared URL session.
    static RequestExecutor live();

    /// How the live executor reads one completed exchange: a transport error,
    /// a status outside 200-299 (with the body as received), a 2xx body, a
    /// 2xx without any body object, or no HTTP response at all.
    static Result classify(std::optional<platform::Data> data, std::optional<platform::net::HTTPURLResponse> response,
                           std::optional<platform::Error> error);

    /// "POST", "GET"; and back (exactly these two texts).
    static std::string_view methodName(HTTPMethod method) noexcept;
    static std::optional<HTTPMethod> methodFromName(std::string_view name) noexcept;
};

}  // namespace tinglet
