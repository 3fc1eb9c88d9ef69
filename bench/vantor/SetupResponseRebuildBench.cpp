// The cached setup response is rebuilt from the persisted state's two parts
// on every cached read: the special settings go to JSON and back, and are
// laid over the application mirror. With a settings object of 2,000 keys
// this runs beside the bare parse of the same JSON text, in the same run:
//
//   BM_RebuildCachedSetupResponse  State::setupResponse() (the cached read)
//   BM_RebuildFromParts            the part's rebuild alone
//   BM_ParseAnswerToDocument       the same answer text parsed to a document
//   BM_ParseAnswerToJSONValue      the same answer text read as a JSONValue
//
// Counters: "keys" (entries of the rebuilt mirror), "bytes" (answer size).
#include <benchmark/benchmark.h>

#include <string>

#include "Brasko/JSONValue.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace {

using vantor::AppSettings;
using VState = vantor::State<AppSettings>;

constexpr int kSettingsKeys = 2'000;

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
    for (int i = 0; object.size() < static_cast<std::size_t>(kSettingsKeys); ++i) {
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

void BM_ParseAnswerToDocument(benchmark::State& state) {
    const std::string& text = answerText();
    for (auto _ : state) {
        platform::JSONNode document = platform::JSONDecoder::parse(text);
        benchmark::DoNotOptimize(document);
    }
    setCounters(state, kSettingsKeys);
}

void BM_ParseAnswerToJSONValue(benchmark::State& state) {
    const std::string& text = answerText();
    const platform::JSONDecoder decoder;
    for (auto _ : state) {
        brasko::JSONValue value = decoder.decode<brasko::JSONValue>(text);
        benchmark::DoNotOptimize(value);
    }
    setCounters(state, kSettingsKeys);
}

}  // namespace

BENCHMARK(BM_RebuildCachedSetupResponse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFromParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAnswerToDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAnswerToJSONValue)->Unit(benchmark::kMicrosecond);
