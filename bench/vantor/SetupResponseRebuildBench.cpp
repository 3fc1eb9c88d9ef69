// The cached setup response is rebuilt from the persisted state's two parts
// on every cached read: the special settings go to JSON and back, and are
// laid over the application mirror. With a settings object of 2,000 keys,
// in the same run:
//
//   BM_RebuildCachedSetupResponse  State::setupResponse() (the cached read)
//   BM_RebuildFromParts            the part's rebuild alone
//   BM_BareLibraryRebuild          the baseline: the same work with
//                                  nlohmann-json alone (the special settings'
//                                  13 fields to a JSON tree and into a second
//                                  tree, a copy of the 2,000-key mirror, the
//                                  special entries set over it)
//   BM_ParseAnswerToDocument       timing: the answer text parsed to the
//                                  project's document (other work than the
//                                  rebuild: not a baseline)
//   BM_ParseAnswerToJSONValue      timing: the answer text read as a JSONValue
//
// Counters: "keys" (entries of the rebuilt mirror), "bytes" (answer size).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "bench/Options.hpp"

namespace {

using vantor::AppSettings;
using VState = vantor::State<AppSettings>;

const bench::Option keysOption("keys", 2'000, "keys in the settings mirror");

/// A setup answer whose settings hold the reserved keys, the application's
/// flag and enough further keys of mixed kinds to make 2,000 in all.
std::string makeAnswer() {
    platform::JSONNode settings = platform::JSONDecoder::parse(R"({
        "__terms_of_service_version__": "3.1",
        "__terms_of_service_url__": "https://legal.example.test/tos",
        "__terms_of_service_effective_date__": "2023-05-01T00:00:00+00:00",
        "__privacy_policy_version__": "2.4",
        "__privacy_policy_url__": "https://legal.example.test/privacy",
        "__is_testflight__": false,
        "__is_baseline__": true,
        "__experiments__": {"onboarding": 1, "paywall": 0, "pricing": 2},
        "__encryption_algorithm__": "RSA",
        "__encryption_key_id__": "key-7",
        "__encryption_public_key__": "PUBLIC",
        "__identity__": {"token": "identity-token"},
        "is_wrenlet_device": false,
        "is_legal_update_screen_enabled": true
    })");
    platform::JSONObject& object = *settings.objectValue();
    for (int i = 0; object.size() < static_cast<std::size_t>(static_cast<int>(keysOption.value())); ++i) {
        const std::string key = "setting_" + std::to_string(i);
        switch (i % 5) {
            case 0: object.set(key, "value number " + std::to_string(i)); break;
            case 1: object.set(key, static_cast<std::int64_t>(i) * 37); break;
            case 2: object.set(key, i % 2 == 0); break;
            case 3: object.set(key, 0.25 * i); break;
            default:
                object.set(key, platform::JSONNode::object(
                                    {{"enabled", true}, {"limit", i}, {"tags", platform::JSONNode::array({"a", "b"})}}));
        }
    }
    platform::JSONNode answer = platform::JSONDecoder::parse(R"({
        "me": {"unique_id": "u-1", "privacy_notice": {"last_acknowledged_version": "2.3"}, "terms_of_service": {}},
        "legal_notifications": {"to_notify_privacy_policy": false, "to_notify_terms_of_service": false},
        "settings_hash": "hash-1"
    })");
    answer.objectValue()->set("settings", std::move(settings));
    return platform::JSONWriter::write(answer);
}

const std::string& answerText() {
    static const std::string text = makeAnswer();
    return text;
}

const VState& cachedState() {
    static const VState state = [] {
        const std::string& text = answerText();
        const platform::JSONDecoder decoder;
        return VState().updatingCachedSetupResponse(platform::Data::fromString(text),
                                                    decoder.decode<VState::ResponsePart>(text),
                                                    decoder.decode<VState::AppSettingsPart>(text));
    }();
    return state;
}

void setCounters(benchmark::State& state, std::size_t keys) {
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["bytes"] = static_cast<double>(answerText().size());
}

void BM_RebuildCachedSetupResponse(benchmark::State& state) {
    const VState& cached = cachedState();
    std::size_t keys = 0;
    for (auto _ : state) {
        auto response = cached.setupResponse();
        keys = response->settings().asJSONValue().objectValue()->size();
        benchmark::DoNotOptimize(response);
    }
    setCounters(state, keys);
}

void BM_RebuildFromParts(benchmark::State& state) {
    const VState& cached = cachedState();
    const auto& part = *cached.setupResponseWithoutAppSettings();
    const auto& app = *cached.appSettingsWithAsJSONValue();
    std::size_t keys = 0;
    for (auto _ : state) {
        auto response = part.setupResponse(app.appSettings(), app.asJSONValue());
        keys = response.settings().asJSONValue().objectValue()->size();
        benchmark::DoNotOptimize(response);
    }
    setCounters(state, keys);
}

// The special settings as a plain struct, converted by nlohmann-json.
struct BareSpecialSettings {
    std::string tosVersion, tosURL, tosEffectiveDate, pnVersion, pnURL;
    bool isTestFlight = false, isBaseline = false;
    std::map<std::string, std::int64_t> experiments;
    std::string encryptionAlgorithm, encryptionKeyID, encryptionPublicKey, identityToken;
    bool isWrenletDevice = false;
};

void to_json(nlohmann::json& j, const BareSpecialSettings& s) {
    j = nlohmann::json{{"__terms_of_service_version__", s.tosVersion},
                       {"__terms_of_service_url__", s.tosURL},
                       {"__terms_of_service_effective_date__", s.tosEffectiveDate},
                       {"__privacy_policy_version__", s.pnVersion},
                       {"__privacy_policy_url__", s.pnURL},
                       {"__is_testflight__", s.isTestFlight},
                       {"__is_baseline__", s.isBaseline},
                       {"__experiments__", s.experiments},
                       {"__encryption_algorithm__", s.encryptionAlgorithm},
                       {"__encryption_key_id__", s.encryptionKeyID},
                       {"__encryption_public_key__", s.encryptionPublicKey},
                       {"__identity__", {{"token", s.identityToken}}},
                       {"is_wrenlet_device", s.isWrenletDevice}};
}

void BM_BareLibraryRebuild(benchmark::State& state) {
    const auto settings = nlohmann::json::parse(answerText()).at("settings");
    const BareSpecialSettings special{settings.at("__terms_of_service_version__"),
                                      settings.at("__terms_of_service_url__"),
                                      settings.at("__terms_of_service_effective_date__"),
                                      settings.at("__privacy_policy_version__"),
                                      settings.at("__privacy_policy_url__"),
                                      settings.at("__is_testflight__"),
                                      settings.at("__is_baseline__"),
                                      settings.at("__experiments__"),
                                      settings.at("__encryption_algorithm__"),
                                      settings.at("__encryption_key_id__"),
                                      settings.at("__encryption_public_key__"),
                                      settings.at("__identity__").at("token"),
                                      settings.at("is_wrenlet_device")};
    const nlohmann::json mirror = settings;  // the application mirror: the whole settings object
    std::size_t keys = 0;
    for (auto _ : state) {
        const nlohmann::json encoded = special;
        const nlohmann::json decoded = encoded;  // the value read back from the encoded tree
        nlohmann::json merged = mirror;
        for (const auto& [key, value] : decoded.items()) merged[key] = value;
        keys = merged.size();
        benchmark::DoNotOptimize(merged);
    }
    setCounters(state, keys);
}

void BM_ParseAnswerToDocument(benchmark::State& state) {
    const std::string& text = answerText();
    for (auto _ : state) {
        platform::JSONNode document = platform::JSONDecoder::parse(text);
        benchmark::DoNotOptimize(document);
    }
    setCounters(state, static_cast<int>(keysOption.value()));
}

void BM_ParseAnswerToJSONValue(benchmark::State& state) {
    const std::string& text = answerText();
    const platform::JSONDecoder decoder;
    for (auto _ : state) {
        brasko::JSONValue value = decoder.decode<brasko::JSONValue>(text);
        benchmark::DoNotOptimize(value);
    }
    setCounters(state, static_cast<int>(keysOption.value()));
}

}  // namespace

BENCHMARK(BM_RebuildCachedSetupResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFromParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLibraryRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAnswerToDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAnswerToJSONValue)->Unit(benchmark::kMicrosecond);
