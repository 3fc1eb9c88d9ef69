#pragma once
// An HTTP request as the system builds it before handing it to a URL
// session: URL, method, header fields, body, cache policy and time-out.
//
// The method is any token, kept as given (some backends are sent "get" and
// "put"). Header names compare without regard to case; the fields keep the
// order in which they were first set. A body stream counts as no body, so
// only byte bodies exist here. Copies share their header fields until one of
// them changes its own (a request goes through a few copies on its way to
// the wire, its fields unchanged).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {

class URLRequest {
public:
    enum class CachePolicy {
        useProtocolCachePolicy,
        reloadIgnoringLocalCacheData,
        returnCacheDataElseLoad,
        returnCacheDataDontLoad,
    };

    using HeaderField = std::pair<std::string, std::string>;

    static constexpr double defaultTimeoutInterval = 60.0;

    /// A request without URL ("GET", no headers, no body).
    URLRequest() = default;
    explicit URLRequest(std::optional<URL> url,
                        CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = defaultTimeoutInterval);

    const std::optional<URL>& url() const noexcept { return url_; }
    void setURL(std::optional<URL> url) { url_ = std::move(url); }

    /// "GET" unless set.
    const std::string& httpMethod() const noexcept { return method_; }
    /// Nothing restores "GET".
    void setHTTPMethod(std::optional<std::string> method);
    /// Whether the method is a valid HTTP token (RFC 9110), the only kind a
    /// transport may put on the wire.
    bool hasValidHTTPMethod() const noexcept;

    const std::optional<Data>& httpBody() const noexcept { return body_; }
    void setHTTPBody(std::optional<Data> body) { body_ = std::move(body); }

    /// A field value that can go on the wire as one header line: no CR, LF
    /// or NUL (a line break would let it add fields of its own).
    static bool isValidHeaderValue(std::string_view value) noexcept;
    /// A field name that is an HTTP token (RFC 9110).
    static bool isValidHeaderName(std::string_view name) noexcept;
    /// Whether every field has a valid name and value, the only kind a
    /// transport may send. The setters keep whatever they are given; the
    /// code building a request refuses bad values, the transport refuses a
    /// request that still holds one.
    bool hasValidHeaderFields() const noexcept;

    /// The value of a field, looked up without regard to case.
    std::optional<std::string> value(std::string_view field) const;
    /// Replaces the field's value (a differently cased name replaces the old
    /// one); nothing removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    /// Appends to an existing value after a comma, or sets the field.
    void addValue(std::string_view value, std::string_view field);
    /// Room for `count` fields in all (a caller about to add many).
    void reserveHeaderFields(std::size_t count);
    const std::vector<HeaderField>& allHTTPHeaderFields() const noexcept;
    /// Replaces every field; later duplicates (by case-insensitive name) win.
    void setAllHTTPHeaderFields(std::vector<HeaderField> fields);

    double timeoutInterval() const noexcept { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    CachePolicy cachePolicy() const noexcept { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

    /// The URL text, or "url: nil".
    std::string description() const;

    /// Equal when URL, method, body, policy, time-out and the header fields
    /// (names without regard to case, in any order) are.
    bool operator==(const URLRequest& other) const;

private:
    std::vector<HeaderField>::iterator find(std::string_view field);
    std::vector<HeaderField>::const_iterator find(std::string_view field) const;
    /// The fields, this copy's own (copied from those it shared, if any).
    std::vector<HeaderField>& ownHeaders();

    std::optional<URL> url_;
    std::string method_ = "GET";
    std::optional<Data> body_;
    // Never changed while another copy shares it; null: no fields yet.
    std::shared_ptr<std::vector<HeaderField>> headers_;
    double timeoutInterval_ = defaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::useProtocolCachePolicy;
};

}  // namespace platform
