// The audio cache's writer and check, in a binary of its own: its writer
// links the app's recordings store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "AppDatabaseStores.hpp"
#include "StoreWriters.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/URL.hpp"

namespace quorvo::crash {
namespace {
namespace fs = std::filesystem;

// Each finished download placed in the cache by the recordings store.

std::string audioBytes(std::uint64_t n) {
    // The number stands in the head and also picks the filler, so two calls' files never match.
    // For n = 1000000, 1000000 % 26 is 14, and 65536 times 'O' follow the record text.
    std::string bytes = recordText(n);
    bytes.append(64 * 1024, static_cast<char>('A' + n % 26));
    return bytes;
}

// The check cuts this prefix off the file name to get the number back, so the two must change
// together.
std::string audioCallID(std::uint64_t n) { return "call-" + std::to_string(n); }

fs::path audioCache() { return library() / "Caches" / "Audio"; }

// The writer goes through the recordings manager, while the check reads the cache folder directly
// and needs no manager.
CrashStore audioCacheStore() {
    return {"audioCache",
            [](std::uint64_t n) {
                // Built by the first write, which runCrashWriter makes only after it has set the
                // world paths.
                static const auto root = sdk::test::TestRoot::make("https://api.test");
                static const auto manager =
                    recordings::RecordingsManager::make(root, std::make_shared<sdk::RecordingsService>(root));
                // The finished download, as the transfer leaves it in tmp.
                const auto download = platform::worldPaths().containerRoot / "tmp" / "download.tmp";
                fs::create_directories(download.parent_path());
                platform::writeDataToFile(platform::Data::fromString(audioBytes(n)), download.string());
                sdk::Call call;
                call.id = audioCallID(n);
                manager->moveToCache(call, platform::URL::fileURL(download.string()));
            },
            [](const std::vector<std::uint64_t>& committed) {
                for (const auto n : committed) {
                    const auto file = sdk::RecordingsService::audioCacheFile(audioCallID(n));
                    ASSERT_TRUE(file.has_value());
                    // Only presence is tested here; the loop below compares the contents.
                    ASSERT_TRUE(fs::exists(*file)) << "committed audio " << n << " is lost";
                }
                // With an error code, a folder that cannot be opened gives an empty loop instead
                // of an exception.
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(audioCache(), ec)) {
                    if (entry.path().extension() != ".mp3") continue;  // a piece never placed
                    const auto name = entry.path().stem().string();
                    // "call-1000000" gives 1000000.
                    const auto n = std::strtoull(name.substr(std::string_view("call-").size()).c_str(), nullptr, 10);
                    const auto data = platform::dataContentsOfFile(entry.path().string());
                    // This covers files whose number was never reported too: a writer killed
                    // between placing the file and reporting it leaves one, and it must still be
                    // whole.
                    EXPECT_EQ(std::string(data.view()), audioBytes(n)) << "a half-written audio file: " << name;
                }
            }};
}


}  // namespace

// Each binary links one definition of this function, and crashStore() and the test's parameters
// both draw on it.
const std::vector<CrashStore>& crashStores() {
    static const std::vector<CrashStore> stores{audioCacheStore(), appDatabaseStore()};
    return stores;
}

}  // namespace quorvo::crash
