// The monitoring library's three queue files as a start finds them on disk
// (damaged, cut short by a death mid-append, written by another process or
// an older build): the pending events, the transmission process's id and
// the stored set-up answer. The events manager starts over them (it writes
// its process id and, with the service unreachable, falls back on the stored
// answer), uploads a batch sampled by that answer's rules, adds events (a
// rewrite, then an append in place) and uploads again.
//
// Input: the first byte's low two bits pick the file the rest is written to
// (events, process id, set-up answer), or, for 3, the rest is split at its
// first two NUL bytes into all three; its higher bits set the user's flags
// the sampling rules look at. Afterwards the events file must read back: the
// manager's own writes never leave it unreadable.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.hpp"
#include "Tinglet/Diagnostics.hpp"
#include "Tinglet/EventsManager.hpp"
#include "Tinglet/TingletLive.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/core/Console.hpp"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<tinglet::DebugEventWithMetadata>;

const fs::path& folder() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-monitoring-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::error_code ec; fs::remove_all(folder(), ec); });
        return fs::path(pattern);
    }();
    return path;
}

void put(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

tinglet::DebugEventWithMetadata event(const char* category, std::uint8_t n) {
    tinglet::DebugEventWithMetadata e;
    platform::UUID::Bytes bytes{};
    bytes[0] = 0xF0;
    bytes[15] = n;
    e.id = platform::UUID(bytes);
    e.categories = {"fuzz", category};
    e.info["n"] = brasko::JSONValue(static_cast<std::int64_t>(n));
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const bool quiet = [] {
        platform::console::setSink([](const platform::console::Line&) {});
        tinglet::setDiagnosticsEnabled(true);  // the log lines describe what was read
        return true;
    }();
    (void)quiet;

    const std::uint8_t flags = data[0];
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    const auto eventsPath = folder() / tinglet::eventsFileName;
    const auto processPath = folder() / tinglet::processIDFileName;
    const auto setupPath = folder() / tinglet::setupResponseFileName;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove(entry.path(), ec);
    switch (flags & 3) {
        case 0: put(eventsPath, rest); break;
        case 1: put(processPath, rest); break;
        case 2: put(setupPath, rest); break;
        default: {
            const auto first = rest.find('\0');
            const auto second = first == std::string_view::npos ? first : rest.find('\0', first + 1);
            put(eventsPath, rest.substr(0, first));
            if (first != std::string_view::npos) put(processPath, rest.substr(first + 1, second - first - 1));
            if (second != std::string_view::npos) put(setupPath, rest.substr(second + 1));
            break;
        }
    }

    auto queue = std::make_shared<zntchronel::TestQueue>();
    auto scheduler = zntchronel::TestScheduler::make();
    std::uint8_t ids = 0;
    tinglet::UserInfo user = tinglet::UserInfo::make(
        [flags] { return (flags & 4) != 0; },
        [flags] {
            std::map<std::string, std::int64_t> experiments;
            if (flags & 8) experiments["onboarding"] = 2;
            return experiments;
        });
    user.isPremium = [flags] { return (flags & 16) != 0; };
    auto manager = tinglet::EventsManager::make(tinglet::EventsManager::Inputs{
        tinglet::EventsManager::EventsStorage::live(eventsPath.string()),
        tinglet::FileStorage<tinglet::EventsManager::ProcessID>::live(processPath.string()),
        tinglet::FileStorage<tinglet::SetupResponse>::live(setupPath.string()),
        tinglet::TingletAPIManager{
            []() -> tinglet::TingletAPIManager::SetupResult {
                return std::unexpected(tinglet::RequestExecutor::Error::unsuccessfulResponse(503, std::nullopt));
            },
            [](const Events&, bool) -> tinglet::TingletAPIManager::SendResult { return {}; }},
        queue,
        scheduler,
        zntchronel::TimeProvider{[] { return platform::Date::withTimeIntervalSince1970(1'800'000'000); },
                                 [] { return platform::Calendar::current(); }},
        user,
        [&ids] {
            platform::UUID::Bytes bytes{};
            bytes[15] = ++ids;
            return platform::UUID(bytes);
        },
        tinglet::InfoProviders{{"meta", [] { return brasko::JSONValue("m"); }}},
        *platform::UUID::fromString("AAAAAAAA-0000-0000-0000-000000000001"),
        3,
        20,
        tinglet::Backoff::exponential(),
        platform::DispatchTimeInterval::seconds(5),
        [] { return true; },
        [] {}});
    const auto run = [&] {
        while (!queue->isEmpty()) queue->runNext();
    };
    run();  // the process id, then the set-up on the stored answer
    manager.sendNextBatch();
    run();
    manager.addEvent(event("first", 1));
    run();
    manager.addEvent(event("second", 2));
    manager.addEvent(event("third", 3));
    run();
    scheduler->advance(platform::DispatchTimeInterval::seconds(6));
    run();
    queue->cancelAll();

    auto events = tinglet::EventsManager::EventsStorage::live(eventsPath.string());
    try {
        (void)events.withExclusiveAccess(true, [](tinglet::MutexFileHandler<Events>& handler) { return handler.read(); });
    } catch (const platform::Error&) {
        // The manager's writes left a file it cannot read back.
        __builtin_trap();
    }
    return 0;
}
