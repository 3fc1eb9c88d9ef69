#pragma once
// What the backend client keeps across launches: the last setup response as
// its two cached parts (each with the bytes it decodes from), the backend
// endpoint chosen in the developer menu, and the favourite experiments.
//
// Persisted form (default JSON coders; bytes as Base64 text):
//     {"backendEndpointOverride": {"custom": {"_0": "https://..."}},   // omitted when none
//      "appSettingsWithAsJSONValue": "<base64>" | null,
//      "setupResponseWithoutAppSettings": "<base64>" | null,
//      "secretMenuFavouriteExperiments": ["..."]}
// Decoding rebuilds each present part from its bytes; the three keys after
// the override are required.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "Brasko/Cached.hpp"
#include "Vantor/AppSettingsWithAsJSONValue.hpp"
#include "Vantor/BackendEndpointOverride.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseWithoutAppSettings.hpp"
#include "Vantor/StateCodingKeys.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"

namespace vantor {

template <VantorSettings AppSettings>
class State {
public:
    using BackendEndpointOverride = vantor::BackendEndpointOverride;
    using CodingKeys = StateCodingKeys;
    using AppSettingsPart = AppSettingsWithAsJSONValue<AppSettings>;
    using ResponsePart = SetupResponseWithoutAppSettings<AppSettings>;
    using CachedAppSettings = brasko::Cached<AppSettingsPart>;
    using CachedResponse = brasko::Cached<ResponsePart>;

    /// What the developer menu's state explorer shows of a state: the cached
    /// setup response as it can be rebuilt, and the override.
    struct Explored {
        std::optional<SetupResponse<AppSettings>> cachedSetupResponse;
        std::optional<BackendEndpointOverride> backendEndpointOverride;

        template <class Fields>
        void exploreFields(Fields& fields) const {
            fields("cachedSetupResponse", cachedSetupResponse)("backendEndpointOverride", backendEndpointOverride);
        }
    };

    /// The empty state: no override, no cached parts, no favourites.
    State() = default;

    State(CachedResponse setupResponseWithoutAppSettings, CachedAppSettings appSettingsWithAsJSONValue,
          std::optional<BackendEndpointOverride> backendEndpointOverride,
          std::set<std::string> secretMenuFavouriteExperiments)
        : backendEndpointOverride_(std::move(backendEndpointOverride)),
          appSettingsWithAsJSONValue_(std::move(appSettingsWithAsJSONValue)),
          setupResponseWithoutAppSettings_(std::move(setupResponseWithoutAppSettings)),
          secretMenuFavouriteExperiments_(std::move(secretMenuFavouriteExperiments)) {}

    const std::optional<BackendEndpointOverride>& backendEndpointOverride() const noexcept {
        return backendEndpointOverride_;
    }
    /// The decoded application-settings part, or null.
    const AppSettingsPart* appSettingsWithAsJSONValue() const noexcept {
        return typed(appSettingsWithAsJSONValue_);
    }
    /// The decoded response part, or null.
    const ResponsePart* setupResponseWithoutAppSettings() const noexcept {
        return typed(setupResponseWithoutAppSettings_);
    }
    const CachedAppSettings& cachedAppSettingsWithAsJSONValue() const noexcept { return appSettingsWithAsJSONValue_; }
    const CachedResponse& cachedSetupResponseWithoutAppSettings() const noexcept {
        return setupResponseWithoutAppSettings_;
    }
    const std::set<std::string>& secretMenuFavouriteExperiments() const noexcept {
        return secretMenuFavouriteExperiments_;
    }

    /// The cached setup response rebuilt from both parts; none unless both
    /// are present.
    std::optional<SetupResponse<AppSettings>> setupResponse() const {
        const ResponsePart* response = setupResponseWithoutAppSettings();
        const AppSettingsPart* appSettings = appSettingsWithAsJSONValue();
        if (!response || !appSettings) return std::nullopt;
        return response->setupResponse(appSettings->appSettings(), appSettings->asJSONValue());
    }

    Explored explored() const { return Explored{setupResponse(), backendEndpointOverride_}; }

    /// A copy whose response part is the given one, kept with the given
    /// bytes; everything else unchanged.
    State updatingSetupResponseWithoutAppSettings(platform::Data responseData, ResponsePart part) const {
        State copy = *this;
        copy.setupResponseWithoutAppSettings_ = CachedResponse(std::move(responseData), std::move(part));
        return copy;
    }

    /// A copy holding a new setup answer: its response part with the answer's
    /// bytes and, when given, the application-settings part with the bytes
    /// it decodes from (AppSettingsWithAsJSONValue::storedData, whatever
    /// source it was built from). Without application settings the stored
    /// part stays. The override and the favourites are kept.
    State updatingCachedSetupResponse(platform::Data responseData, ResponsePart part,
                                      const std::optional<AppSettingsPart>& appSettings) const {
        State copy = updatingSetupResponseWithoutAppSettings(std::move(responseData), std::move(part));
        if (appSettings) copy.appSettingsWithAsJSONValue_ = appSettings->cached();
        return copy;
    }

    /// A copy without either cached part; the override and favourites kept.
    State clearingCachedSetupResponse() const {
        State copy = *this;
        copy.appSettingsWithAsJSONValue_ = CachedAppSettings();
        copy.setupResponseWithoutAppSettings_ = CachedResponse();
        return copy;
    }

    /// A copy with the given override (none: the normal endpoint).
    State updatingBackendEndpointOverride(std::optional<BackendEndpointOverride> override) const {
        State copy = *this;
        copy.backendEndpointOverride_ = std::move(override);
        return copy;
    }

    /// A copy with the experiment removed from the favourites when it is
    /// one, added otherwise.
    State togglingSecretMenuFavourite(const std::string& experiment) const {
        State copy = *this;
        if (copy.secretMenuFavouriteExperiments_.erase(experiment) == 0) {
            copy.secretMenuFavouriteExperiments_.insert(experiment);
        }
        return copy;
    }

    /// The override when present, both parts (bytes or null), the favourites.
    void encode(platform::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(key(CodingKeys::backendEndpointOverride), backendEndpointOverride_);
        container.encode(key(CodingKeys::appSettingsWithAsJSONValue), appSettingsWithAsJSONValue_);
        container.encode(key(CodingKeys::setupResponseWithoutAppSettings), setupResponseWithoutAppSettings_);
        container.encode(key(CodingKeys::secretMenuFavouriteExperiments), secretMenuFavouriteExperiments_);
    }

    /// The override if present and not null, then the two parts and the
    /// favourites (all three required); each present part decoded again from
    /// its bytes. The first failure is thrown and no state is made.
    static State decode(platform::Decoder& decoder) {
        auto container = decoder.container();
        State state;
        state.backendEndpointOverride_ =
            container.template decodeIfPresent<BackendEndpointOverride>(key(CodingKeys::backendEndpointOverride));
        state.appSettingsWithAsJSONValue_ =
            container.template decode<CachedAppSettings>(key(CodingKeys::appSettingsWithAsJSONValue));
        state.setupResponseWithoutAppSettings_ =
            container.template decode<CachedResponse>(key(CodingKeys::setupResponseWithoutAppSettings));
        state.secretMenuFavouriteExperiments_ =
            container.template decode<std::set<std::string>>(key(CodingKeys::secretMenuFavouriteExperiments));
        return state;
    }

    friend bool operator==(const State&, const State&) = default;

private:
    static std::string_view key(CodingKeys codingKey) {
        for (const auto& [candidate, text] : platform::RawRepresentable<CodingKeys>::cases) {
            if (candidate == codingKey) return text;
        }
        return {};
    }

    template <class T>
    static const T* typed(const brasko::Cached<T>& cached) noexcept {
        if (const auto* present = std::get_if<typename brasko::Cached<T>::Present>(&cached.state())) {
            return &present->typed;
        }
        return nullptr;
    }

    std::optional<BackendEndpointOverride> backendEndpointOverride_;
    CachedAppSettings appSettingsWithAsJSONValue_;
    CachedResponse setupResponseWithoutAppSettings_;
    std::set<std::string> secretMenuFavouriteExperiments_;
};

}  // namespace vantor
