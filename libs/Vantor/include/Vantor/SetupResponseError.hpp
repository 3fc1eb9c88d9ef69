#pragma once
// Why a setup answer or a settings document could not be turned into
// application settings. Always thrown inside
// VantorError::invalidResponseType; it has no message of its own (its
// localized description is the platform's generic one, and the debug-event
// texts are its error types).
#include <exception>
#include <string>

#include "platform/foundation/Error.hpp"

namespace vantor::VantorImplementation {

class SetupResponseError : public platform::Error {
public:
    /// In declaration order; the order gives the error code.
    enum class Case {
        invalidJSONObject,
        invalidAppSettingsDictionary,
        cachedSetupResponseNotComplete,
        missingDefaultsWithOverridesURL,
        invalidJSONDictionary,
    };

    /// The answer's bytes cannot be read as a JSON object.
    static SetupResponseError invalidJSONObject(std::exception_ptr error) {
        return SetupResponseError(Case::invalidJSONObject, std::move(error));
    }
    /// A merged settings dictionary cannot become application settings.
    static SetupResponseError invalidAppSettingsDictionary(std::exception_ptr error) {
        return SetupResponseError(Case::invalidAppSettingsDictionary, std::move(error));
    }
    /// A setup response cannot be rebuilt from the cached parts.
    static SetupResponseError cachedSetupResponseNotComplete() {
        return SetupResponseError(Case::cachedSetupResponseNotComplete, nullptr);
    }
    /// An overrides document is named without a default-settings document.
    static SetupResponseError missingDefaultsWithOverridesURL() {
        return SetupResponseError(Case::missingDefaultsWithOverridesURL, nullptr);
    }
    /// A JSON document whose top level is not an object.
    static SetupResponseError invalidJSONDictionary() {
        return SetupResponseError(Case::invalidJSONDictionary, nullptr);
    }

    Case kind() const noexcept { return kind_; }
    /// The underlying error of the two cases that carry one; null otherwise.
    const std::exception_ptr& error() const noexcept { return error_; }

    /// The case as printed: "invalidJSONObject(error: <error>)",
    /// "cachedSetupResponseNotComplete", ...
    std::string description() const override;

private:
    SetupResponseError(Case kind, std::exception_ptr error);

    Case kind_;
    std::exception_ptr error_;
};

}  // namespace vantor::VantorImplementation
