// The upload body of a 500-event batch, built the way the analytics library
// builds it, beside the bare libraries doing the same work in the same run:
//
//   BM_NimblUploadPipeline   prepareBody (sorted-keys JSON, gzip) + signature
//   BM_BareUploadPipeline    nlohmann-json (sorted objects) + zlib + HMAC-SHA-512;
//                            the events' dictionaries go into JSON objects as
//                            they are, as the library encodes them
//
// Compare the two times of one run; the library's should stay within 1.3x.
// Counter: "bytes" (compressed body size).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "Nimbl/NimblAPIManager.hpp"
#include "platform/core/Fatal.hpp"
#include "bench/Options.hpp"

namespace {

using brasko::JSONValue;
const bench::Option eventsOption("events", 500, "events in the batch");

// Event i differs from its neighbours only in id, timestamp and index: i = 3 gives "E-3",
// 1700000003.0 and index 3. Nothing is random, so both benchmarks encode equal batches.
std::vector<nimbl::StoredEvent> events() {
    std::vector<nimbl::StoredEvent> out;
    for (int i = 0; i < static_cast<int>(eventsOption.value()); ++i) {
        out.push_back(nimbl::StoredEvent{
            nimbl::EventType::userAction(), "E-" + std::to_string(i), 1700000000.0 + i, std::nullopt, "znt-app",
            nimbl::User{{{"app_version", "1.2"}, {"country", "DE"}, {"device", JSONValue::object({{"type", "iPhone"}})}},
                        {{"keychain_id", "KC-1"}, {"userdefaults_id", "UD-1"}}},
            {{"action_kind", "record_tapped"},
             {"action_info", JSONValue::object({{"source", "main"}, {"index", i}})},
             {"seconds_from_session_start", 12.5},
             {"session_id", "123E4567-E89B-12D3-A456-426614174000"},
             {"is_background_event", false}}});
    }
    return out;
}

// Declared ahead because the two overloads call each other: a dictionary converts its values, and
// an object value converts its dictionary.
nlohmann::json toJSON(const JSONValue& value);

// A dictionary of values straight into a JSON object: the library encodes
// its dictionaries as they are, so the baseline wraps none in a value first.
nlohmann::json toJSON(const nimbl::JSONDictionary& dictionary) {
    // Starting from an explicit object makes an empty dictionary encode as {}; a
    // default-constructed json would be null.
    nlohmann::json o = nlohmann::json::object();
    for (const auto& [k, v] : dictionary) o[k] = toJSON(v);
    return o;
}

// Recurses through nested objects and arrays. Each accessor is dereferenced only under its own
// kind, and a kind without a case becomes JSON null.
nlohmann::json toJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::string: return *value.stringValue();
        case JSONValue::Kind::int_: return *value.intValue();
        case JSONValue::Kind::double_: return *value.doubleValue();
        case JSONValue::Kind::bool_: return *value.boolValue();
        case JSONValue::Kind::object: return toJSON(*value.objectValue());
        case JSONValue::Kind::array: {
            // As with objects, the explicit array keeps an empty one as [] instead of null.
            nlohmann::json a = nlohmann::json::array();
            for (const auto& v : *value.arrayValue()) a.push_back(toJSON(v));
            return a;
        }
        default: return nullptr;
    }
}

void BM_NimblUploadPipeline(benchmark::State& state) {
    auto manager = std::make_shared<nimbl::NimblAPIManagerImpl>();
    manager->start(nimbl::APIManagerDependencies{*platform::URL::make("https://events.test/v4/events"), {}, {}, nullptr,
                                                 true, "znt", "iOS-4.0.0", "key", "UD-1", tinglet::Tinglet::noop()});
    // Built before the loop, so making the events is not timed.
    const auto batch = events();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The bare pipeline writes the same three numbers into its JSON: 1700000100.0, 1.0 and
        // 2.0.
        auto body = manager->prepareBody(batch, 1700000100.0, 1.0, 2.0);
        auto signature = nimbl::uploadSignature("https://events.test/v4/events", *body, "1700000100000",
                                                "123E4567-E89B-12D3-A456-426614174000", "key");
        bytes = body->size();
        benchmark::DoNotOptimize(signature);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_BareUploadPipeline(benchmark::State& state) {
    const auto batch = events();
    std::size_t bytes = 0;
    for (auto _ : state) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : batch) {
            // The info values are JSONValue and need toJSON, while the ids go through nlohmann's
            // own container conversion.
            nlohmann::json user{{"info", toJSON(e.user.info)}, {"ids", e.user.ids}};
            // nlohmann turns a braced list into an object when every element is a pair starting
            // with a string; otherwise it would become an array.
            list.push_back(nlohmann::json{{"type", "UserAction"}, {"id", e.id}, {"timestamp", e.timestamp},
                                          {"request_timestamp", 1700000100.0}, {"app", e.app}, {"user", user},
                                          {"data", toJSON(e.data)}});
        }
        const std::string text = nlohmann::json{{"delta", 1.0}, {"last_event_timestamp", 2.0}, {"events", list}}.dump();
        // Zeroing leaves the allocator hooks null, which makes zlib use its default ones.
        z_stream stream{};
        // 31 is 15 + 16: the largest window (32 KB), with a gzip header and trailer instead of
        // zlib's.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        // deflateBound needs the initialised stream, as the bound depends on its settings. A
        // buffer this large lets a single Z_FINISH call below compress everything.
        std::string out(deflateBound(&stream, text.size()) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        // Cuts the buffer from its upper bound to the bytes produced, since the hex loop and the
        // counter use its size.
        out.resize(stream.total_out);
        deflateEnd(&stream);
        static constexpr char digits[] = "0123456789abcdef";
        std::string message = "http://events.test/v4/events:";
        // The bytes must be unsigned: a negative char shifted right would index before digits.
        // 0xAF appends "a", then "f", so the message grows by two characters per compressed byte.
        for (unsigned char c : out) {
            message.push_back(digits[c >> 4]);
            message.push_back(digits[c & 0xF]);
        }
        message += ":1700000100000:123E4567-E89B-12D3-A456-426614174000";
        std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
        unsigned int length = 0;
        // 3 is the key's length without its terminating zero. SHA-512 yields 64 bytes, which fit
        // in EVP_MAX_MD_SIZE.
        HMAC(EVP_sha512(), "key", 3, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
             mac.data(), &length);
        bytes = out.size();
        benchmark::DoNotOptimize(mac);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_NimblUploadPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUploadPipeline)->Unit(benchmark::kMillisecond);

}  // namespace
