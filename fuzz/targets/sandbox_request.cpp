// The sandbox's request handling: raw request bytes read as the server reads
// them off a connection, then answered by a running sandbox (loopback, a
// fresh data folder made once a process).
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "FuzzSupport.hpp"
#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace {

quorvo::sandbox::Sandbox& sandbox() {
    static std::unique_ptr<quorvo::sandbox::Sandbox> instance = [] {
        quorvo::sandbox::Options options;
        options.dataDirectory =
            std::filesystem::temp_directory_path() / ("quorvo-fuzz-sandbox-" + std::to_string(::getpid()));
        std::filesystem::remove_all(options.dataDirectory);
        options.keptRequests = 0;
        auto made = std::make_unique<quorvo::sandbox::Sandbox>(options);
        made->start();
        return made;
    }();
    return *instance;
}

struct RemoveDataFolder {
    ~RemoveDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(
            std::filesystem::temp_directory_path() / ("quorvo-fuzz-sandbox-" + std::to_string(::getpid())), ignored);
    }
} removeDataFolder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = quorvo::sandbox::parseRequest(fuzz::text(data, size));
    auto* request = std::get_if<quorvo::sandbox::Request>(&parsed);
    if (!request) {
        const int status = std::get<int>(parsed);
        if (status != 0 && status != 400 && status != 413 && status != 431 && status != 501) __builtin_trap();
        return 0;
    }
    auto& server = sandbox();
    auto response = server.handle(std::move(*request));
    // Every request gets an HTTP status; a server fault is a 500 at worst.
    if (response.status < 100 || response.status > 599) __builtin_trap();
    server.waitForBackgroundWork();
    return 0;
}
