/*
 * Describes why a setup response could not be used, with the underlying error nested in the text
 * for the two cases that print one.
 */
#include "Vantor/SetupResponseError.hpp"

#include "Vantor/ErrorText.hpp"

namespace vantor::VantorImplementation {

SetupResponseError::SetupResponseError(Case kind, std::exception_ptr error)
    : platform::Error("Vantor.VantorImplementation.SetupResponseError", static_cast<long>(kind)),
      kind_(kind),
      error_(std::move(error)) {
    // Can run in the constructor because kind_ and error_ are complete by then.
    refreshWhat();
}

// The remaining cases print their bare name and ignore error_.
std::string SetupResponseError::description() const {
    switch (kind_) {
        case Case::invalidJSONObject: return "invalidJSONObject(error: " + errorDescription(error_) + ")";
        case Case::invalidAppSettingsDictionary:
            return "invalidAppSettingsDictionary(error: " + errorDescription(error_) + ")";
        case Case::cachedSetupResponseNotComplete: return "cachedSetupResponseNotComplete";
        case Case::missingDefaultsWithOverridesURL: return "missingDefaultsWithOverridesURL";
        case Case::invalidJSONDictionary: return "invalidJSONDictionary";
    }
    return {};
}

}  // namespace vantor::VantorImplementation
