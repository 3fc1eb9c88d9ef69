/*
 * Decides whether a setting of the sandbox may be stored, by checking its key and value against
 * one fixed table. checkSetting walks the table to the entry that covers the key, tests the value
 * against that entry's kind and limits, and answers with nothing when it fits or with a message
 * when it doesn't. The same entry words that message, so a new kind of value needs a case both in
 * the test and in the description. The table is never changed after it is built.
 */
#include "sandbox/SettingRanges.hpp"

#include <fmt/core.h>
#include "platform/foundation/NlohmannJSON.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace quorvo::sandbox {
namespace {

enum class Takes {
    wholeNumber,  // from `low` to `high`
    number,       // from `low` to `high`, fractions too
    flag,         // 0 or 1
    status,       // an HTTP status from `low` to `high`; empty: none
    answer,       // "<status>" or "<status> <body>"; empty: none
    json,         // any JSON value
    jsonObject,
    jsonArray,
    text,         // any text but the empty one
    choice,       // one of `choices`
};

// The fields are filled by position in the table below, so a row that sets `prefix` has to write
// out `low`, `high` and `choices` first, as in "0, 0, {}, true". The views own nothing: they point
// at string literals, which outlive the table.
struct Range {
    std::string_view key;  // a whole key, or a prefix ending in '.' with `suffix`
    Takes takes;
    double low = 0;
    double high = 0;
    std::vector<std::string_view> choices = {};
    bool prefix = false;
    std::string_view suffix = {};
};

const std::vector<Range>& ranges() {
    static const std::vector<Range> all{
        {"answer.", Takes::answer, 0, 0, {}, true},
        {"fault.", Takes::choice, 0, 0,
         {"stall_after_head", "stall_mid_body", "close_after_head", "reset_after_head", "short_body",
          "truncated_chunked", "handshake_cut"},
         true},
        {"recordings.page_size", Takes::wholeNumber, 1, 1000},
        {"recordings.dial_in_number", Takes::text},
        {"audio.delay_ms", Takes::wholeNumber, 0, 600000},
        {"audio.delay_slices", Takes::wholeNumber, 1, 1000},
        {"audio.chunked", Takes::flag},
        {"corvane.api_key", Takes::text},
        {"corvane.api_secret", Takes::text},
        {"corvane.max_skew", Takes::number, 0, 31622400},
        {"corvane.region", Takes::text},
        {"corvane.answer.", Takes::answer, 0, 0, {}, true},
        {"monitoring.send_next_batch_interval", Takes::number, 0, 86400},
        {"monitoring.rules", Takes::jsonArray},
        {"monitoring.setup_status", Takes::status, 100, 599},
        {"monitoring.ingestion_status", Takes::status, 100, 599},
        {"support.helpcenter.status", Takes::status, 400, 599},
        {"events.quillet_key", Takes::text},
        {"events.answer.", Takes::answer, 0, 0, {}, true},
        {"makers.quillet_key", Takes::text},
        {"makers.setup_mode", Takes::choice, 0, 0, {"inline", "default", "overrides", "both"}},
        {"makers.settings", Takes::jsonObject},
        {"makers.document.", Takes::json, 0, 0, {}, true},
        {"makers.experiments", Takes::jsonObject},
        {"makers.experiment_list", Takes::jsonArray},
        {"makers.user.", Takes::jsonObject, 0, 0, {}, true, ".experiments"},
        {"makers.wrenlet_devices", Takes::jsonArray},
        {"makers.wrenlet_secret", Takes::text},
        {"makers.skan.answer", Takes::jsonObject},
        {"makers.legal.tos_version", Takes::text},
        {"makers.legal.pn_version", Takes::text},
        {"subscription.api_key", Takes::text},
        {"subscription.fail_status", Takes::status, 400, 599},
    };
    return all;
}

// A prefix entry needs at least one character for the name, so "answer." alone is not a setting.
// The length test also stops prefix and suffix from sharing a dot: "makers.user.experiments"
// starts with "makers.user." and ends with ".experiments", but its 23 characters are not more than
// 12 + 12.
bool names(const Range& range, std::string_view key) {
    if (!range.prefix) return key == range.key;
    return key.size() > range.key.size() + range.suffix.size() && key.starts_with(range.key) &&
           key.ends_with(range.suffix);
}

std::string keyPattern(const Range& range) {
    return range.prefix ? fmt::format("{}NAME{}", range.key, range.suffix) : std::string(range.key);
}

// Takes the text only if all of it is a number: "12ms" stops early, and from_chars accepts neither
// a leading space nor a '+'. It does read "nan" and "inf", which isfinite drops; a NaN would
// otherwise pass the limits in takes(), since it compares neither below `low` nor above `high`.
std::optional<double> numberIn(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// What the range takes, for the message: "a whole number from 1 to 1000".
std::string described(const Range& range) {
    switch (range.takes) {
        // {:g} keeps six significant digits: 600000 prints as it is, 31622400 as 3.16224e+07. A
        // limit with more digits would be shown rounded.
        case Takes::wholeNumber: return fmt::format("a whole number from {:g} to {:g}", range.low, range.high);
        case Takes::number: return fmt::format("a number from {:g} to {:g}", range.low, range.high);
        case Takes::flag: return "0 or 1";
        case Takes::status: return fmt::format("an HTTP status from {:g} to {:g} (or '' for none)", range.low, range.high);
        case Takes::answer: return "an answer \"STATUS\" or \"STATUS BODY\", STATUS from 100 to 599 (or '' for none)";
        case Takes::json: return "a JSON value";
        case Takes::jsonObject: return "a JSON object";
        case Takes::jsonArray: return "a JSON array";
        case Takes::text: return "a text that is not empty";
        case Takes::choice: {
            std::string out = "one of";
            for (const auto& choice : range.choices) out += fmt::format(" {}", choice);
            return range.prefix ? out + " (or '' for none)" : out;
        }
    }
    return {};
}

bool takes(const Range& range, std::string_view value) {
    switch (range.takes) {
        case Takes::wholeNumber:
        case Takes::number: {
            const auto number = numberIn(value);
            if (!number || *number < range.low || *number > range.high) return false;
            // Whole is judged by value, not by spelling: "10.0" and "1e2" pass as 10 and 100,
            // "1.5" does not.
            return range.takes == Takes::number || std::floor(*number) == *number;
        }
        case Takes::flag: return value == "0" || value == "1";
        case Takes::status: {
            if (value.empty()) return true;
            const auto number = numberIn(value);
            return number && std::floor(*number) == *number && *number >= range.low && *number <= range.high;
        }
        case Takes::answer: {
            if (value.empty()) return true;
            // The status ends at the first space, or at the end of the text if there is none: "503
            // busy" gives "503". A leading space leaves an empty status, which is refused. The
            // body is not checked. The limits stand here because the answer rows leave `low` and
            // `high` at 0.
            const auto status = numberIn(value.substr(0, value.find(' ')));
            return status && std::floor(*status) == *status && *status >= 100 && *status <= 599;
        }
        case Takes::json:
        case Takes::jsonObject:
        case Takes::jsonArray: {
            // With exceptions turned off, bad JSON comes back as a discarded value. An empty text
            // is bad JSON too, so these settings can't be taken back with ''.
            const auto parsed = nlohmann::json::parse(value, nullptr, false);
            if (parsed.is_discarded()) return false;
            return range.takes == Takes::json || (range.takes == Takes::jsonObject ? parsed.is_object() : parsed.is_array());
        }
        case Takes::text: return !value.empty();
        case Takes::choice:
            // A choice scripted per path ("fault.<path>") is taken back with ''.
            if (value.empty() && range.prefix) return true;
            for (const auto& choice : range.choices) {
                if (value == choice) return true;
            }
            return false;
    }
    return false;
}

}  // namespace

// Returns nothing when the value fits, else the message to show. The first entry that names the
// key decides alone; later ones are not tried.
std::optional<std::string> checkSetting(std::string_view key, std::string_view value) {
    for (const auto& range : ranges()) {
        if (!names(range, key)) continue;
        if (takes(range, value)) return std::nullopt;
        return fmt::format("{} takes {}, not {}", key, described(range), value.empty() ? "''" : value);
    }
    // No entry names the key, so the message lists what would: whole keys as they are, prefixes
    // with NAME in the open place, such as "makers.user.NAME.experiments".
    std::string known;
    for (const auto& range : ranges()) known += (known.empty() ? "" : ", ") + keyPattern(range);
    return fmt::format("the sandbox has no setting {} (it has {})", key, known);
}

}  // namespace quorvo::sandbox
