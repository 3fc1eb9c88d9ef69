#pragma once
// Setup answers for the model tests: a complete answer as a document that a
// test changes in place before writing it out.
#include <string>
#include <string_view>

#include "Vantor/AppSettings.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace vantor::test {

inline platform::JSONNode parse(std::string_view json) { return platform::JSONDecoder::parse(json); }
inline std::string text(const platform::JSONNode& node) { return platform::JSONWriter::write(node); }

inline constexpr std::string_view specialSettingsJSON = R"({
    "__terms_of_service_version__": "3.1",
    "__terms_of_service_url__": "https://legal.example.test/tos",
    "__terms_of_service_effective_date__": "2023-05-01T00:00:00+00:00",
    "__privacy_policy_version__": "2.4",
    "__privacy_policy_url__": "https://legal.example.test/privacy",
    "__is_testflight__": false,
    "__is_baseline__": true,
    "__experiments__": {"onboarding": 1, "paywall": 0},
    "__encryption_algorithm__": "RSA",
    "__encryption_key_id__": "key-7",
    "__encryption_public_key__": "PUBLIC",
    "__identity__": {"token": "identity-token"},
    "is_wrenlet_device": false
})";

/// A complete setup answer: the reserved keys, the application's flag and one
/// key that no typed reader declares ("banner_text").
struct Answer {
    platform::JSONNode root;

    Answer() {
        platform::JSONNode settings = parse(specialSettingsJSON);
        settings.objectValue()->set("is_legal_update_screen_enabled", false);
        settings.objectValue()->set("banner_text", "Hello");
        root = parse(R"({
            "me": {"unique_id": "u-1", "privacy_notice": {"last_acknowledged_version": "2.3"},
                   "terms_of_service": {}},
            "legal_notifications": {"to_notify_privacy_policy": true, "to_notify_terms_of_service": false},
            "settings_hash": "hash-1",
            "default_settings_url": "https://settings.example.test/default.json"
        })");
        root.objectValue()->set("settings", std::move(settings));
    }

    platform::JSONObject& object() { return *root.objectValue(); }
    platform::JSONObject& settings() { return *root.objectValue()->find("settings")->objectValue(); }
    std::string json() const { return text(root); }
    platform::Data data() const { return platform::Data::fromString(json()); }
};

template <class T>
T decode(std::string_view json) {
    return platform::JSONDecoder{}.decode<T>(json);
}

/// The decoding error that decoding `json` as T throws (fails the test when none).
template <class T>
platform::DecodingError decodingError(std::string_view json) {
    try {
        (void)decode<T>(json);
    } catch (const platform::DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoding succeeded: " << json;
    return platform::DecodingError::dataCorrupted({});
}

inline std::string pathText(const platform::DecodingError& error) {
    return platform::codingPathString(error.codingPath());
}

}  // namespace vantor::test
