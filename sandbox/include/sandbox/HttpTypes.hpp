#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
    /// The peer's IP address as text ("127.0.0.1"); empty for a request
    /// handed in in-process.
    std::string clientAddress;

    std::optional<std::string> queryValue(const std::string& name) const;
    std::optional<std::string> header(const std::string& name) const;
    /// Fields of an application/x-www-form-urlencoded body.
    std::vector<std::pair<std::string, std::string>> formFields() const;
    std::optional<std::string> formValue(const std::string& name) const;
};

/// A reply body streamed from a file (a byte range of it) rather than held
/// in memory, so that large files go out in bounded memory.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    /// The body goes out in `slices` equal pieces, each after a pause of
    /// `pause` (clients' tests watch the progress of a slow download).
    std::chrono::milliseconds pause{0};
    int slices = 1;
    /// Sent with chunked transfer coding and no Content-Length, as a server
    /// that does not know the length would.
    bool chunked = false;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// When set, the body comes from the file and `body` is ignored.
    std::optional<FileBody> file;

    static Response json(int status, std::string body);
    static Response text(int status, std::string body);
    static Response bytes(int status, std::string contentType, std::string body);
    static Response fromFile(int status, std::string contentType, FileBody file);
    /// The sandbox's own error answer, in the app API's shape:
    /// {"code": STATUS, "message": MESSAGE}.
    static Response error(int status, std::string_view message);
    /// A scripted answer as the settings write it, "STATUS" or "STATUS BODY"
    /// (a JSON reply, whatever the body holds); nothing for the empty text.
    static std::optional<Response> scripted(std::string_view answer);
};

/// Percent-decoding of URL components ('+' is a space only in form bodies).
std::string percentDecode(std::string_view text, bool plusIsSpace = false);
std::string percentEncode(std::string_view text);

/// The limits the server reads a request under.
inline constexpr std::uint64_t maxRequestBodyBytes = 64 * 1024 * 1024;
inline constexpr std::uint32_t maxRequestHeaderBytes = 64 * 1024;

/// One HTTP/1.1 request read from its bytes as the server reads it off a
/// connection: the request, or the status its refusal is answered with (400
/// malformed, 413 body too large, 431 header too large), or 0 when the bytes
/// end before the request does.
std::variant<Request, int> parseRequest(std::string_view bytes);

}  // namespace quorvo::sandbox
