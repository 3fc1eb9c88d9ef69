// The banner configuration and its image, over HTTPS as the app reads them.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Checks the banner endpoint and the image it names by HTTPS exchanges with the scratch sandbox.
// The first test follows the address out of the JSON to the PNG and reads the picture's size from
// its header bytes. The second writes another address straight into the database and expects the
// endpoint to give it back unchanged. Requests go through fetch, which takes a full URL, so an
// address found in a reply can be requested as it stands.
class BannerEndpoints : public test::ScratchSandboxTest {
protected:
    test::HttpsReply fetch(const std::string& url, const char* method = "GET") {
        return test::httpsExchange(*sandbox, method, url);
    }
    // Each byte passes through uint8_t first: a plain char may be signed, and a byte of 0x80 or
    // more would then widen to a negative number and set the upper bits. The bytes 00 00 00 40
    // give 64. The caller makes sure that at + 3 lies inside the string.
    static std::uint32_t bigEndian(const std::string& s, std::size_t at) {
        return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
    }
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
    // The 8 signature bytes and the 25-byte IHDR chunk make 33, so the fixed offsets read below
    // exist; the assertion ends the test before they are read from a shorter reply.
    ASSERT_GT(image.body.size(), 33u);
    EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(image.body.substr(12, 4), "IHDR");
    // The chunk's length and type take bytes 8 to 15, so the width starts at 16 and the height at
    // 20.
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
