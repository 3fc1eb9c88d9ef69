// A page of calls as the app API sends it, decoded into `CallResponse`
// (ISO 8601 dates, nested meetings, recordings, transcripts and lists),
// beside the same work written by hand in the same run:
//
//   BM_ParseAndMapByHand/N   the baseline: nlohmann::json::parse of the page
//                            text, then the same typed mapping written by
//                            hand (every field of every call, recording,
//                            meeting, transcript and list into the same
//                            structs, dates parsed from their ISO 8601 text,
//                            the same required fields checked)
//   BM_DecodeCallPage/N      CallResponse::fromJSON of the same text
//   BM_DecodeOverHandMapping/N
//                            both, alternately; "ratio" is the median of the
//                            pairs' decode/baseline times (the goal: <= 1.1)
//   BM_BareParseFloor/N      a floor, not a baseline: the parse alone
//
// N is the number of calls on the page: 50 (one page of the backend), 1,000,
// 5,000 and 10,000; "bytes" is the page size.
#include <benchmark/benchmark.h>

#include "bench/Options.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuorvoSDK/CallResponse.hpp"
#include "bench/Paired.hpp"

namespace {

/// A page like the backend's: every call with its recordings and lists,
/// every third with a meeting, most with a transcript state and a label.
std::string makePage(int calls) {
    // Every value below follows from the index alone, so a given size yields the same text on each
    // run and both sides decode identical bytes.
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < calls; ++i) {
        // The formatted text takes 20 characters plus the terminator, and 1 + i % 28 keeps the day
        // valid in February too. Call 13 becomes 2026-02-14T13:13:00Z.
        char created[32];
        std::snprintf(created, sizeof created, "2026-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24,
                      i % 60);
        const std::string id = "call-" + std::to_string(i);
        nlohmann::json recording{{"id", id + "-r1"},
                                 {"created", created},
                                 {"service_id", "svc-" + std::to_string(i % 97)},
                                 {"uri", "https://media.example.test/audio/" + id + ".mp3"},
                                 {"duration", 30.5 + i % 900},
                                 {"filetype", i % 10 == 0 ? "flac" : "mp3"},
                                 {"recordingType", i % 3 == 0 ? "event" : "phoneRecording"}};
        // An empty categories array is written even for calls without a list, because callByHand
        // reads that key through required(), which refuses a missing or null value.
        nlohmann::json call{{"id", id},
                            {"created", created},
                            {"service_id", "svc-" + std::to_string(i % 97)},
                            {"recordings", nlohmann::json::array({recording})},
                            {"categories", nlohmann::json::array()}};
        if (i % 3 == 0) call["meeting"] = {{"id", "meeting-" + std::to_string(i)}, {"summary", "Weekly sync"}};
        if (i % 4 != 0) call["user_label"] = "Call with customer " + std::to_string(i);
        if (i % 2 == 0) call["share_tag"] = "share-" + std::to_string(i);
        // Multiples of 5 carry no transcription at all, a remainder of 1 gives "completed" and
        // remainders 2 to 4 give "pending", so the absent branch is exercised as well.
        if (i % 5 != 0) call["transcription"] = {{"status", i % 5 == 1 ? "completed" : "pending"}};
        if (i % 7 == 0) call["categories"].push_back({{"id", "list-work"}});
        list.push_back(std::move(call));
    }
    return nlohmann::json{{"calls", std::move(list)}, {"next_cursor", "call-next"}}.dump();
}

// Builds the page for a size on first request and keeps it for the life of the process, so the
// benchmarks of one size share one text and its construction stays outside their timed loops.
// References into a std::map survive later insertions, which lets callers hold the result while
// other sizes are added.
const std::string& page(int calls) {
    static std::map<int, std::string> pages;
    auto it = pages.find(calls);
    if (it == pages.end()) it = pages.emplace(calls, makePage(calls)).first;
    return it->second;
}

using json = nlohmann::json;
using quorvo::sdk::Call;
using quorvo::sdk::CallResponse;
using quorvo::sdk::Recording;

// Being noreturn, it lets the helpers below carry on after a failed check as if the check had
// passed, for instance dereferencing the iterator in required().
[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// Treats an explicit null like a missing key and throws with the key as the message. The reference
// points into the parsed document, so it must not outlive it.
const json& required(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) fail(key);
    return *it;
}

// The optional counterpart of required(): missing and null both give a null pointer, while a value
// of the wrong type is still returned and left to the caller's own check.
const json* present(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Hands out a reference to the string inside the document, so the only copy is the one made when a
// caller stores it in a struct.
const std::string& text(const json& value) {
    if (!value.is_string()) fail("expected a string");
    return value.get_ref<const std::string&>();
}

// Only absence gives nullopt; a number or object under the key still throws through text().
std::optional<std::string> optionalText(const json& object, const char* key) {
    const json* value = present(object, key);
    return value ? std::optional<std::string>(text(*value)) : std::nullopt;
}

// Reads a fixed-width field in place, without a substring. The end pointer must land exactly after
// count characters, so "1T" fails although it starts with a digit. There is no bounds check here:
// the caller must have made sure that at + count lies within s.
int digits(std::string_view s, std::size_t at, std::size_t count) {
    int v = 0;
    auto [end, error] = std::from_chars(s.data() + at, s.data() + at + count, v);
    if (error != std::errc() || end != s.data() + at + count) fail("not a date");
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(int y, int m, int d) {
    // January and February are counted to the previous year, which puts the leap day at the very
    // end of the shifted year and keeps it out of the month arithmetic.
    y -= m <= 2;
    // Integer division truncates toward zero, so 399 is subtracted first for negative years to
    // round down: year -1 belongs to era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Months are numbered from March = 0, and (153 * month + 2) / 5 gives the days before each: 0
    // for March, 31 for April, 306 for January.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146,097 days, and 719,468 shifts the origin to 1970. For 1970-01-01
    // the year becomes 1969, era 4, yoe 369, doy 306 and doe 135,080; 584,388 + 135,080 - 719,468
    // = 0.
    return era * 146097 + doe - 719468;
}

// "YYYY-MM-DDTHH:MM:SS" then "Z" or "+HH:MM" / "-HH:MM".
platform::Date isoDate(const json& value) {
    const std::string& s = text(value);
    // The length test comes first, since the indexing after it and the digits() calls up to
    // position 18 rely on at least 20 characters.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
        fail("not a date");
    }
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    // Second 60 is admitted for leap seconds and counts as the first second of the following
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) fail("not a date");
    long offset = 0;
    // Nothing to do for UTC, the offset stays 0. The exact lengths here and below mean that
    // fractional seconds are refused.
    if (s.size() == 20 && s[19] == 'Z') {
    } else if (s.size() == 25 && (s[19] == '+' || s[19] == '-') && s[22] == ':') {
        offset = (digits(s, 20, 2) * 3600L + digits(s, 23, 2) * 60L) * (s[19] == '-' ? -1 : 1);
    } else {
        fail("not a date");
    }
    // The offset is subtracted because local time runs ahead of UTC when it is positive: 00:30 on
    // 1 January at +02:00 is 22:30 on 31 December in UTC.
    const long seconds = daysFromCivil(year, month, day) * 86400L + hour * 3600L + minute * 60L + second - offset;
    return platform::Date::withTimeIntervalSince1970(static_cast<double>(seconds));
}

Recording recordingByHand(const json& o) {
    if (!o.is_object()) fail("expected an object");
    Recording r;
    r.id = text(required(o, "id"));
    // Kept as text in a recording, whereas callByHand turns the field of the same name into a
    // date.
    r.created = text(required(o, "created"));
    r.serviceID = text(required(o, "service_id"));
    r.uri = text(required(o, "uri"));
    const json& duration = required(o, "duration");
    if (!duration.is_number()) fail("expected a number");
    r.duration = duration.get<double>();
    r.filetype = quorvo::sdk::fileTypeFromText(text(required(o, "filetype")));
    if (const json* type = present(o, "recordingType")) r.recordingType = quorvo::sdk::recordingTypeFromText(text(*type));
    // makePage writes no dateCreated, label or memoCategories, so on these pages the three cost a
    // key lookup each and nothing more.
    if (const json* date = present(o, "dateCreated")) r.dateCreated = isoDate(*date);
    r.label = optionalText(o, "label");
    if (const json* lists = present(o, "memoCategories")) {
        if (!lists->is_array()) fail("expected an array");
        std::vector<std::string> ids;
        for (const auto& id : *lists) ids.push_back(text(id));
        r.memoCategories = std::move(ids);
    }
    return r;
}

// Maps one call and lets the first bad field abort the whole page by exception, so no partly
// filled call is returned. Fields that are absent keep the default of a fresh Call.
Call callByHand(const json& o) {
    if (!o.is_object()) fail("expected an object");
    Call call;
    call.id = text(required(o, "id"));
    call.created = isoDate(required(o, "created"));
    if (const json* meeting = present(o, "meeting")) {
        if (!meeting->is_object()) fail("expected an object");
        call.meeting = quorvo::sdk::CallMeeting{optionalText(*meeting, "id"), optionalText(*meeting, "summary")};
    }
    call.serviceID = text(required(o, "service_id"));
    call.label = optionalText(o, "user_label");
    call.shareTag = optionalText(o, "share_tag");
    if (const json* deleted = present(o, "deleted")) call.deleted = isoDate(*deleted);
    if (const json* recordings = present(o, "recordings")) {
        if (!recordings->is_array()) fail("expected an array");
        std::vector<Recording> list;
        list.reserve(recordings->size());
        for (const auto& r : *recordings) list.push_back(recordingByHand(r));
        // Assigned only when the key is present, so an empty array yields an engaged optional with
        // an empty vector, distinct from a missing key; samePage tells the two apart.
        call.recordings = std::move(list);
    }
    if (const json* transcription = present(o, "transcription")) {
        if (!transcription->is_object()) fail("expected an object");
        call.transcription = quorvo::sdk::FileTranscription{
            quorvo::sdk::fileTranscriptionStatusFromText(text(required(*transcription, "status")))};
    }
    // Unlike recordings, this list must be there, though it may be empty.
    const json& categories = required(o, "categories");
    if (!categories.is_array()) fail("expected an array");
    for (const auto& c : categories) {
        if (!c.is_object()) fail("expected an object");
        call.categories.push_back(quorvo::sdk::CallCategory{text(required(c, "id"))});
    }
    return call;
}

// The baseline: the parse, then the mapping by hand.
CallResponse parseAndMapByHand(const std::string& body) {
    // The document lives until the function returns, so the baseline's time includes building the
    // whole tree, copying the strings out of it and freeing it.
    const json document = json::parse(body);
    if (!document.is_object()) fail("expected an object");
    CallResponse page;
    const json& calls = required(document, "calls");
    if (!calls.is_array()) fail("expected an array");
    page.calls.reserve(calls.size());
    for (const auto& call : calls) page.calls.push_back(callByHand(call));
    page.nextCursor = optionalText(document, "next_cursor");
    return page;
}

// Field by field (the types' own equality compares only some fields).
bool sameRecording(const Recording& a, const Recording& b) {
    // Comparing durations exactly suits these pages: makePage writes values such as 30.5 and 31.5,
    // which a double holds without rounding.
    return a.id == b.id && a.created == b.created && a.serviceID == b.serviceID && a.uri == b.uri &&
           a.duration == b.duration && a.filetype == b.filetype && a.recordingType == b.recordingType &&
           a.dateCreated == b.dateCreated && a.label == b.label && a.memoCategories == b.memoCategories;
}

bool samePage(const CallResponse& a, const CallResponse& b) {
    // Equal sizes are settled first, which makes indexing both lists with the same i valid below.
    if (a.nextCursor != b.nextCursor || a.calls.size() != b.calls.size()) return false;
    for (std::size_t i = 0; i < a.calls.size(); ++i) {
        const Call& x = a.calls[i];
        const Call& y = b.calls[i];
        // Presence is compared before content, so y.meeting is dereferenced only when both calls
        // have one.
        const bool meetings = x.meeting.has_value() == y.meeting.has_value() &&
                              (!x.meeting || (x.meeting->id == y.meeting->id && x.meeting->summary == y.meeting->summary));
        // The four-iterator form of std::equal also reports lists of different lengths as unequal,
        // without reading past the shorter one.
        const bool recordings =
            x.recordings.has_value() == y.recordings.has_value() &&
            (!x.recordings || std::equal(x.recordings->begin(), x.recordings->end(), y.recordings->begin(),
                                         y.recordings->end(), sameRecording));
        if (!(x == y) || x.created != y.created || x.serviceID != y.serviceID || x.shareTag != y.shareTag ||
            x.deleted != y.deleted || !meetings || !recordings) {
            return false;
        }
    }
    return true;
}

// The tree is destroyed at the end of each iteration, so its release is part of the floor, as it
// is part of the hand mapping's time.
void BM_BareParseFloor(benchmark::State& state) {
    const std::string& text = page(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseAndMapByHand(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    // Fetched before the loop so that generating the page is not timed.
    const std::string& text = page(calls);
    for (auto _ : state) {
        auto mapped = parseAndMapByHand(text);
        if (mapped.calls.size() != static_cast<std::size_t>(calls)) state.SkipWithError("the page did not map whole");
        benchmark::DoNotOptimize(mapped);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DecodeCallPage(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    const std::string& text = page(calls);
    for (auto _ : state) {
        auto decoded = CallResponse::fromJSON(text);
        // Comparing the call count costs next to nothing inside the timed loop; the full
        // comparison of fields is made once, in BM_DecodeOverHandMapping.
        if (decoded.calls.size() != static_cast<std::size_t>(calls)) state.SkipWithError("the page did not decode whole");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DecodeOverHandMapping(benchmark::State& state) {
    const std::string& text = page(static_cast<int>(state.range(0)));
    // The two must agree, or the baseline is not the same work.
    if (!samePage(parseAndMapByHand(text), CallResponse::fromJSON(text))) {
        // Returns before any pair is timed, so no ratio is reported for sides that produced
        // different results.
        state.SkipWithError("the hand mapping and the decoder disagree");
        return;
    }
    // The decoder is passed first and the hand mapping second, matching the decode/baseline ratio.
    // Each result is a temporary that dies at the end of its statement, so both sides also pay for
    // freeing what they built.
    bench::runPaired(
        state, [&] { return bench::secondsOf([&] { benchmark::DoNotOptimize(CallResponse::fromJSON(text)); }); },
        [&] { return bench::secondsOf([&] { benchmark::DoNotOptimize(parseAndMapByHand(text)); }); });
}

}  // namespace

// Must stay above the registration: objects of one source file are constructed in order of
// declaration, and the lambda below reads this one.
const bench::Option largest("calls", 10'000, "calls of the largest page (the others: 50, a tenth and a half of it)");

const bench::Registration sized([] {
    const std::int64_t calls = largest.value();
    // The lower bound of 1 keeps the divisions from giving an empty page: with 5 calls, a tenth
    // would round down to 0. The default of 10,000 gives 50, 1,000, 5,000 and 10,000.
    const std::vector<std::int64_t> sizes{std::min<std::int64_t>(50, calls), std::max<std::int64_t>(1, calls / 10),
                                          std::max<std::int64_t>(1, calls / 2), calls};
    for (const auto n : sizes) {
        const bool small = n <= 50;
        const auto unit = small ? benchmark::kMicrosecond : benchmark::kMillisecond;
        benchmark::RegisterBenchmark("BM_ParseAndMapByHand", BM_ParseAndMapByHand)->Arg(n)->Unit(unit)->UseRealTime();
        benchmark::RegisterBenchmark("BM_DecodeCallPage", BM_DecodeCallPage)->Arg(n)->Unit(unit)->UseRealTime();
        // Fewer pairs for the larger pages (201 for 50 calls, 11 for 10,000).
        const auto pairs = std::max<std::int64_t>(11, std::min<std::int64_t>(201, 41'000 / std::max<std::int64_t>(n, 1)));
        // The count is fixed so that each size gets its own number of pairs: 1,000 calls get 41,
        // while 5,000 would get 8 and are raised to 11.
        benchmark::RegisterBenchmark("BM_DecodeOverHandMapping", BM_DecodeOverHandMapping)
            ->Arg(n)
            ->Iterations(pairs)
            ->Unit(unit)
            ->UseManualTime();
        // Reported in milliseconds even for the smallest page, where the two benchmarks above use
        // microseconds; convert before comparing them.
        benchmark::RegisterBenchmark("BM_BareParseFloor", BM_BareParseFloor)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
});
