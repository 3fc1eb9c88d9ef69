#include "ScratchSandbox.hpp"

#include <curl/curl.h>

#include <random>
#include <system_error>

namespace quorvo::sandbox::test {
namespace {

size_t collectBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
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
    sandbox = std::make_unique<Sandbox>(Options{dir, 0, seedDemoData_});
    sandbox->start();
}

void ScratchSandboxTest::TearDown() {
    sandbox.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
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
    request.path = request.target = path;
    request.body = std::move(body);
    return sandbox.handle(std::move(request));
}

}  // namespace quorvo::sandbox::test
