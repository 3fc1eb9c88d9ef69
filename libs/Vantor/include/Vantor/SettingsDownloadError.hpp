#pragma once
// Why one attempt to download a settings document failed. A plain error
// value without a message of its own; the debug events describe it through
// its case and members. `urlString` is always the document's absolute URL.
#include <cstdint>
#include <string>

#include "platform/foundation/Error.hpp"

namespace vantor {

class SettingsDownloadError : public platform::Error {
public:
    enum class Case { nonHTTPResponse, requestFailed, unexpectedStatusCode };

    /// The answer is not an HTTP answer.
    static SettingsDownloadError nonHTTPResponse(std::string urlString);
    /// The transport failed, with the platform error's code and debug description.
    static SettingsDownloadError requestFailed(std::int64_t errorCode, std::string debugDescription,
                                               std::string urlString);
    /// The HTTP status is outside 200 to 299; the body as UTF-8 text.
    static SettingsDownloadError unexpectedStatusCode(std::string responseBody, std::int64_t statusCode,
                                                      std::string urlString);

    Case kind() const noexcept { return kind_; }
    const std::string& urlString() const noexcept { return urlString_; }
    /// requestFailed only.
    std::int64_t errorCode() const noexcept { return errorCode_; }
    const std::string& requestDebugDescription() const noexcept { return debugDescription_; }
    /// unexpectedStatusCode only.
    const std::string& responseBody() const noexcept { return responseBody_; }
    std::int64_t statusCode() const noexcept { return statusCode_; }

    /// The case as printed, e.g. requestFailed(errorCode: -1009, debugDescription: "...", urlString: "...").
    std::string description() const override;

private:
    SettingsDownloadError(Case kind, std::string urlString);

    Case kind_;
    std::string urlString_;
    std::int64_t errorCode_ = 0;
    std::string debugDescription_;
    std::string responseBody_;
    std::int64_t statusCode_ = 0;
};

}  // namespace vantor
