/*
 * Keeps a bounded, process-wide list of SDK calls and turns argument values into text for it.
 * record adds a call, calls returns copies for one SDK or for all, and clear, which the reset hook
 * also runs, empties the list. These three take logMutex before they call entries, which does not
 * lock itself. Arguments are stored as ready text, so quoting and hiding happen before record, in
 * describe and secret.
 */
#include "platform/services/SDKCallLog.hpp"

#include <fmt/core.h>

#include <deque>
#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace platform::services {
namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::deque<SDKCall>& entries() {
    static std::deque<SDKCall>* made = [] {
        auto* list = new std::deque<SDKCall>();
        registerResetHook("platform.services.SDKCallLog", [] { SDKCallLog::clear(); });
        return list;
    }();
    return *made;
}

// The text between quotes on one line, escaped as a JSON string is: a value
// can neither end its line nor move the cursor of a terminal showing the log.
std::string quoted(const std::string& text) {
    std::string out;
    JSONWriter::appendQuoted(out, text, false);
    return out;
}

}  // namespace

std::string SDKCall::text() const {
    std::string out = sdk + "." + method + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) out += (i ? ", " : "") + arguments[i];
    return out + ")";
}

void SDKCallLog::record(std::string sdk, std::string method, std::vector<std::string> arguments) {
    std::lock_guard lock(logMutex());
    auto& list = entries();
    // When the list is full the oldest call makes room, so the log holds the latest maxCalls
    // calls.
    if (list.size() >= maxCalls) list.pop_front();
    list.push_back({std::move(sdk), std::move(method), std::move(arguments)});
}

std::vector<SDKCall> SDKCallLog::calls(std::string_view sdk) {
    std::lock_guard lock(logMutex());
    // An empty name selects the whole log; the result is a copy, so it stays usable after the lock
    // is gone.
    if (sdk.empty()) return {entries().begin(), entries().end()};
    std::vector<SDKCall> found;
    for (const auto& call : entries()) {
        if (call.sdk == sdk) found.push_back(call);
    }
    return found;
}

void SDKCallLog::clear() {
    std::lock_guard lock(logMutex());
    entries().clear();
}

// An empty value stays visible as "", so the log tells a missing value from a given one without
// writing it.
std::string SDKCallLog::secret(std::string_view value) { return value.empty() ? "\"\"" : "<redacted>"; }

std::string SDKCallLog::describe(const PropertyList::Dictionary& value) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, element] : value) {
        out += (first ? "" : ", ") + quoted(key) + ": " + describe(element);
        first = false;
    }
    return out + "}";
}

std::string SDKCallLog::describe(const PropertyList& value) {
    using Kind = PropertyList::Kind;
    switch (value.kind()) {
        // Quoted, so the text "1" and the number 1 read differently in the log.
        case Kind::string: return quoted(*value.stringValue());
        case Kind::integer: return std::to_string(*value.get_if<std::int64_t>());
        case Kind::real: return fmt::format("{}", *value.get_if<double>());
        case Kind::boolean: return *value.get_if<bool>() ? "true" : "false";
        case Kind::array: {
            std::string out = "[";
            const auto& array = *value.arrayValue();
            for (std::size_t i = 0; i < array.size(); ++i) out += (i ? ", " : "") + describe(array[i]);
            return out + "]";
        }
        case Kind::dictionary: return describe(*value.dictionaryValue());
        case Kind::date:
        case Kind::data: return value.description();
    }
    return value.description();
}

}  // namespace platform::services
