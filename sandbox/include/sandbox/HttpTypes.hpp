#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvo::sandbox {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

/// A request as the sandbox received it. The method is the token exactly as
/// sent (peers use lower-case tokens such as "get").
struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // path as sent, without the query; the router decodes segments
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::map<std::string, std::string, CaseInsensitiveLess> headers;
    std::string body;
    std::map<std::string, std::string> pathParameters;  // from "{name}" segments

    std::optional<std::string> queryValue(const std::string& name) const;
    std::optional<std::string> header(const std::string& name) const;
    /// Fields of an application/x-www-form-urlencoded body.
    std::vector<std::pair<std::string, std::string>> formFields() const;
    std::optional<std::string> formValue(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    static Response json(int status, std::string body);
    static Response text(int status, std::string body);
    static Response bytes(int status, std::string contentType, std::string body);
};

/// Percent-decoding of URL components ('+' is a space only in form bodies).
std::string percentDecode(std::string_view text, bool plusIsSpace = false);
std::string percentEncode(std::string_view text);

}  // namespace quorvo::sandbox
