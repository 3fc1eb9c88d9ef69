#include "ScratchSandbox.hpp"

#include <curl/curl.h>

#include <strings.h>

#include <random>
#include <system_error>

namespace quorvo::sandbox::test {
namespace {

size_t collectBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

size_t collectHeader(char* data, size_t size, size_t n, void* user) {
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) static_cast<std::vector<std::string>*>(user)->push_back(std::move(line));
    return size * n;
}

}  // namespace

std::filesystem::path freshTestDirectory(const std::string& prefix) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

void ScratchSandboxTest::SetUp() {
    dir = freshTestDirectory();
    Options options{dir, 0, seedDemoData_};
    options.uptime = [this] { return uptime; };
    sandbox = std::make_unique<Sandbox>(std::move(options));
    sandbox->start();
}

void ScratchSandboxTest::restartFreshWithClock(std::function<std::chrono::system_clock::time_point()> clock,
                                               std::string timeZone) {
    sandbox.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Options options{dir, 0, seedDemoData_};
    options.clock = std::move(clock);
    options.timeZone = std::move(timeZone);
    options.uptime = [this] { return uptime; };
    sandbox = std::make_unique<Sandbox>(std::move(options));
    sandbox->start();
}

void ScratchSandboxTest::TearDown() {
    sandbox.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::optional<std::string> HttpsReply::header(std::string_view name) const {
    for (const auto& line : headerLines) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon != name.size()) continue;
        if (strncasecmp(line.data(), name.data(), name.size()) != 0) continue;
        auto value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    return std::nullopt;
}

HttpsReply httpsExchange(const Sandbox& sandbox, const std::string& method, const std::string& url,
                         const std::string& body, const std::vector<std::string>& headers) {
    HttpsReply reply;
    curl_slist* lines = nullptr;
    for (const auto& header : headers) lines = curl_slist_append(lines, header.c_str());
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, sandbox.caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headerLines);
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
    } else {
        ADD_FAILURE() << method << " " << url << ": " << curl_easy_strerror(code);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(lines);
    return reply;
}

Response handleInProcess(Sandbox& sandbox, const std::string& method, const std::string& path, std::string body) {
    Request request;
    request.method = method;
    request.target = path;
    const auto question = path.find('?');
    request.path = path.substr(0, question);
    std::string_view rest = question == std::string::npos ? std::string_view() : std::string_view(path).substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        request.query.emplace_back(percentDecode(pair.substr(0, eq), true),
                                   eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true));
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    request.body = std::move(body);
    return sandbox.handle(std::move(request));
}

}  // namespace quorvo::sandbox::test
