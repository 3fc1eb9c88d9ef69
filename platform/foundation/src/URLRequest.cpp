/*
 * Holds an HTTP request whose header fields sit in an ordered list behind a shared pointer, so
 * copies of a request can share the list until one of them changes it. Changes go through
 * ownHeaders, directly or by the non-const find, to get a list of this request's own first. Names
 * match without regard to ASCII case, and setValue and addValue look a name up before adding it,
 * so it appears once. The setters store names, values and methods unchecked; the isValid and
 * hasValid methods are there to ask.
 */
#include "platform/foundation/URLRequest.hpp"

#include <algorithm>
#include <array>
#include <atomic>

namespace platform {

namespace {

char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// HTTP token characters: letters, digits and !#$%&'*+-.^_`|~.
constexpr auto kTokenCharacters = [] {
    std::array<bool, 256> token{};
    for (char c : std::string_view("!#$%&'*+-.^_`|~")) token[static_cast<unsigned char>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) token[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) {
        token[static_cast<std::size_t>(c)] = token[static_cast<std::size_t>(c - 'a' + 'A')] = true;
    }
    return token;
}();

bool isTokenCharacter(char c) noexcept { return kTokenCharacters[static_cast<unsigned char>(c)]; }

// Takes the place of a null headers_, so readers get a reference without a list being allocated.
const std::vector<URLRequest::HeaderField> kNoFields;

}  // namespace

URLRequest::URLRequest(std::optional<URL> url, CachePolicy cachePolicy, double timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval), cachePolicy_(cachePolicy) {}

// Passing nothing resets the method to "GET". Other text is kept as given, even when
// hasValidHTTPMethod would refuse it.
void URLRequest::setHTTPMethod(std::optional<std::string> method) {
    method_ = method ? std::move(*method) : std::string("GET");
}

bool URLRequest::hasValidHTTPMethod() const noexcept {
    return !method_.empty() && std::all_of(method_.begin(), method_.end(), isTokenCharacter);
}

// A line break would end the header line early, and the rest of the value would be read as another
// field. An empty value passes.
bool URLRequest::isValidHeaderValue(std::string_view value) noexcept {
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool URLRequest::isValidHeaderName(std::string_view name) noexcept {
    return !name.empty() && std::all_of(name.begin(), name.end(), isTokenCharacter);
}

const std::vector<URLRequest::HeaderField>& URLRequest::allHTTPHeaderFields() const noexcept {
    return headers_ ? *headers_ : kNoFields;
}

// Returns a list that this request alone holds and leaves headers_ non-null: a missing list is
// created and a shared one copied. Iterators taken before the call may still point into the shared
// list, so take them afterwards.
std::vector<URLRequest::HeaderField>& URLRequest::ownHeaders() {
    if (!headers_) {
        headers_ = std::make_shared<std::vector<HeaderField>>();
    } else if (headers_.use_count() > 1) {
        headers_ = std::make_shared<std::vector<HeaderField>>(*headers_);
    } else {
        // The last other copy may have let go on another thread: its reads
        // of the fields come before this copy changes them.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *headers_;
}

void URLRequest::reserveHeaderFields(std::size_t count) { ownHeaders().reserve(count); }

bool URLRequest::hasValidHeaderFields() const noexcept {
    const auto& headers = allHTTPHeaderFields();
    return std::all_of(headers.begin(), headers.end(), [](const HeaderField& field) {
        return isValidHeaderName(field.first) && isValidHeaderValue(field.second);
    });
}

std::vector<URLRequest::HeaderField>::iterator URLRequest::find(std::string_view field) {
    auto& headers = ownHeaders();
    return std::find_if(headers.begin(), headers.end(),
                        [&](const HeaderField& h) { return equalIgnoringCase(h.first, field); });
}

std::vector<URLRequest::HeaderField>::const_iterator URLRequest::find(std::string_view field) const {
    const auto& headers = allHTTPHeaderFields();
    return std::find_if(headers.begin(), headers.end(),
                        [&](const HeaderField& h) { return equalIgnoringCase(h.first, field); });
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
    const auto it = find(field);
    if (it == allHTTPHeaderFields().end()) return std::nullopt;
    return it->second;
}

// Passing no value removes the field. An existing field keeps its place in the list but takes the
// new spelling of its name.
void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    const auto it = find(field);
    auto& headers = *headers_;  // this copy's own, made so by find
    if (!value) {
        if (it != headers.end()) headers.erase(it);
        return;
    }
    if (it == headers.end()) {
        headers.emplace_back(std::string(field), std::move(*value));
    } else {
        it->first = std::string(field);
        it->second = std::move(*value);
    }
}

// Joins onto an existing value with a bare comma, so "a" and then "b" give "a,b", and the name
// keeps its first spelling.
void URLRequest::addValue(std::string_view value, std::string_view field) {
    const auto it = find(field);
    auto& headers = *headers_;  // this copy's own, made so by find
    if (it == headers.end()) {
        headers.emplace_back(std::string(field), std::string(value));
    } else {
        it->second += ',';
        it->second += value;
    }
}

// Starting a new list leaves other copies untouched. Repeated names collapse through setValue: "A"
// with "1" and then "a" with "2" leave one field, "a" with "2".
void URLRequest::setAllHTTPHeaderFields(std::vector<HeaderField> fields) {
    headers_ = std::make_shared<std::vector<HeaderField>>();
    headers_->reserve(fields.size());
    for (auto& [name, value] : fields) setValue(std::move(value), name);
}

std::string URLRequest::description() const {
    return url_ ? url_->absoluteString() : std::string("url: nil");
}

bool URLRequest::operator==(const URLRequest& other) const {
    if (url_ != other.url_ || method_ != other.method_ || body_ != other.body_ ||
        timeoutInterval_ != other.timeoutInterval_ || cachePolicy_ != other.cachePolicy_ ||
        allHTTPHeaderFields().size() != other.allHTTPHeaderFields().size()) {
        return false;
    }
    if (headers_ == other.headers_) return true;
    // Order does not matter here and names match in any case, but values must be identical. With
    // equal counts and each name held once, finding all of ours in other is enough.
    const auto& headers = allHTTPHeaderFields();
    return std::all_of(headers.begin(), headers.end(), [&](const HeaderField& h) {
        const auto theirs = other.find(h.first);
        return theirs != other.allHTTPHeaderFields().end() && theirs->second == h.second;
    });
}

}  // namespace platform
