// The banner configuration and its image, over HTTPS as the app reads them.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

struct BannerReply {
    long status = 0;
    std::string contentType;
    std::string body;
};

size_t collectBannerReply(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

class BannerEndpoints : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quorvo-banner-test-" + std::to_string(rd()));
        sandbox = std::make_unique<Sandbox>(Options{dir, 0, true});
        sandbox->start();
    }
    void TearDown() override {
        sandbox.reset();
        std::filesystem::remove_all(dir);
    }
    BannerReply fetch(const std::string& url, const char* method = "GET") {
        BannerReply reply;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(curl, CURLOPT_CAINFO, sandbox->caFile().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBannerReply);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
        curl_easy_cleanup(curl);
        return reply;
    }
    static std::uint32_t bigEndian(const std::string& s, std::size_t at) {
        return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
    }

    std::filesystem::path dir;
    std::unique_ptr<Sandbox> sandbox;
};

TEST_F(BannerEndpoints, TheSeededBannerNamesAnImageTheSandboxServes) {
    const auto config = nlohmann::json::parse(fetch(sandbox->baseURL() + "/v3/banner").body);
    EXPECT_EQ(config["status"], "pass");
    const auto imageURL = config["settings"]["banner_image_url"].get<std::string>();
    EXPECT_EQ(imageURL, sandbox->baseURL() + "/static/banner.png");
    EXPECT_EQ(config["settings"]["banner_identifier"], "welcome-1");

    const auto image = fetch(imageURL);
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.contentType, "image/png");
    ASSERT_GT(image.body.size(), 33u);
    EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(image.body.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(image.body, 16), 64u);
    EXPECT_EQ(bigEndian(image.body, 20), 16u);
    EXPECT_EQ(fetch(imageURL, "POST").status, 405);
}

TEST_F(BannerEndpoints, AnAbsoluteImageAddressIsAnsweredAsStored) {
    sandbox->database().execute("UPDATE app_banner SET image_url = ? WHERE id = 1",
                                {std::string("https://cdn.example.invalid/b.png")});
    const auto config = nlohmann::json::parse(fetch(sandbox->baseURL() + "/v3/banner").body);
    EXPECT_EQ(config["settings"]["banner_image_url"], "https://cdn.example.invalid/b.png");
}

}  // namespace
