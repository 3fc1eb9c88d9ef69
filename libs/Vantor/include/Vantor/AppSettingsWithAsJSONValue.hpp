#pragma once
// The application settings of a cached setup response with their JSON
// mirror. It is read from a setup answer (the object under "settings"), or
// built from a settings document (the merged default and override settings),
// and it remembers the settings object it was read from, so that it can give
// the bytes to persist with it: bytes from which it decodes again to an equal
// value, whichever way it was made.
#include <memory>
#include <utility>

#include "Brasko/Cached.hpp"
#include "Brasko/JSONValue.hpp"
#include "Vantor/RawSettingsCodingKeys.hpp"
#include "Vantor/SettingsMirror.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace vantor {

template <VantorSettings AppSettings>
class AppSettingsWithAsJSONValue {
public:
    /// The one member key of the answer this part is read from.
    static constexpr std::string_view settingsKey = "settings";
    using RawSettingsCodingKeys = vantor::RawSettingsCodingKeys;

    const AppSettings& appSettings() const noexcept { return appSettings_; }
    const brasko::JSONValue& asJSONValue() const noexcept { return asJSONValue_; }

    /// From a setup answer: the application settings decoded from "settings",
    /// then the mirror (the non-null "__raw_settings__" entry of the settings,
    /// else the whole settings value; filtered). An answer without "settings",
    /// settings the application cannot read, or a "__raw_settings__" that is
    /// not an object fail with the decoder's error.
    static AppSettingsWithAsJSONValue decode(platform::Decoder& decoder) {
        auto container = decoder.container();
        AppSettings appSettings = container.template decode<AppSettings>(settingsKey);
        platform::Decoder settings = container.superDecoder(settingsKey);
        brasko::JSONValue mirror = detail::readSettingsMirror(settings);
        return AppSettingsWithAsJSONValue(std::move(appSettings), std::move(mirror),
                                          std::make_shared<const platform::JSONNode>(settings.node()));
    }

    /// From a settings document (a JSON object of settings, such as the
    /// merged downloaded documents): the application settings read from it,
    /// and as mirror the whole document, filtered. Decoding errors are thrown
    /// unchanged.
    static AppSettingsWithAsJSONValue fromSettingsJSON(platform::JSONNode settings) {
        const platform::JSONDecoder decoder;
        AppSettings appSettings = decoder.decodeNode<AppSettings>(settings);
        brasko::JSONValue mirror = removingBlacklistedKeys(decoder.decodeNode<brasko::JSONValue>(settings));
        return AppSettingsWithAsJSONValue(std::move(appSettings), std::move(mirror),
                                          std::make_shared<const platform::JSONNode>(std::move(settings)));
    }
    /// The same from the document's bytes; text that is not JSON fails with
    /// the decoder's dataCorrupted error.
    static AppSettingsWithAsJSONValue fromSettingsJSON(const platform::Data& settings) {
        return fromSettingsJSON(platform::JSONDecoder::parse(settings.view()));
    }

    /// Bytes to persist with this part: a setup answer whose settings are the
    /// object this part was read from, carrying the mirror under
    /// "__raw_settings__". Decoding them gives an equal part.
    platform::Data storedData() const { return detail::storedSettingsData(*source_, asJSONValue_); }

    /// This part with its stored bytes, ready for the persisted state.
    auto cached() const {
        return brasko::Cached<AppSettingsWithAsJSONValue>(storedData(), *this);
    }

    /// Equal application settings and equal mirrors (the source plays no part).
    friend bool operator==(const AppSettingsWithAsJSONValue& a, const AppSettingsWithAsJSONValue& b) {
        return a.appSettings_ == b.appSettings_ && a.asJSONValue_ == b.asJSONValue_;
    }

private:
    AppSettingsWithAsJSONValue(AppSettings appSettings, brasko::JSONValue asJSONValue,
                               std::shared_ptr<const platform::JSONNode> source)
        : appSettings_(std::move(appSettings)), asJSONValue_(std::move(asJSONValue)), source_(std::move(source)) {}

    AppSettings appSettings_;
    brasko::JSONValue asJSONValue_;
    /// The settings value this part was read from.
    std::shared_ptr<const platform::JSONNode> source_;
};

}  // namespace vantor
