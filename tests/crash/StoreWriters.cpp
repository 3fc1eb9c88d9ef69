/*
 * Writes numbered records into the library's stores in a writer process, and checks in the test
 * process what a killed writer left behind. Each store pairs a function that writes record n with
 * one that takes the reported numbers and reads the store back. A record's text can be rebuilt
 * from its number alone, so the two processes share only the files and the pipe. The writers keep
 * their open stores and lists in function statics, built by the first write, so the world paths
 * must be set before it; the checks do not use those statics.
 */
#include "StoreWriters.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "Nimbl/EventStorage.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Persistence/PersistenceSettings.hpp"
#include "Persistence/Storage.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "Storages/KVStorage.hpp"
#include "Tinglet/EventsManager.hpp"
#include "Tinglet/FileStorage.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecItem.hpp"

namespace quorvo::crash {
namespace fs = std::filesystem;
namespace sec = platform::security;

namespace {

// The suites are separate, so the event queue's one large value never mixes with the keys of the
// one-key-a-record store.
constexpr std::string_view defaultsSuite = "crash.defaults";
constexpr std::string_view eventsSuite = "crash.events";

std::string recordKey(std::uint64_t n) { return "record-" + std::to_string(n); }

/// The number a record text starts with, or nothing for text that is not a
/// whole record.
std::optional<std::uint64_t> recordNumber(std::string_view text) {
    constexpr std::string_view prefix = "record ";
    if (!text.starts_with(prefix)) return std::nullopt;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // For "record 12:mmm" this is "12", the text between the prefix and the colon.
    const std::string digits(text.substr(prefix.size(), colon - prefix.size()));
    char* end = nullptr;
    errno = 0;
    const auto n = std::strtoull(digits.c_str(), &end, 10);
    // Refuses an empty number, one too large for 64 bits, and one with other characters after the
    // digits.
    if (digits.empty() || errno != 0 || *end != '\0') return std::nullopt;
    // Building the text again and comparing all of it catches a cut tail or a changed byte
    // anywhere. It also refuses spellings strtoull accepts but recordText never writes, such as
    // "+12" or "012".
    if (recordText(n) != text) return std::nullopt;
    return n;
}


/// Fails for every file under `folder` a store kept aside as unreadable.
void expectNothingSetAside(const fs::path& folder) {
    // A folder that does not exist yet gives an empty loop and so no failure.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
            << "a store found its file damaged and set it aside: " << entry.path();
    }
}

/// Checks a store that holds a list of records: every committed number is
/// there and every element is a whole record.
void expectRecords(const std::vector<std::string>& stored, const std::vector<std::uint64_t>& committed) {
    // A set, so a record stored twice counts once. Whole records that are not in `committed` are
    // accepted: the writer may die after the store's write returned and before the number reached
    // the pipe.
    std::set<std::uint64_t> present;
    for (const auto& text : stored) {
        const auto n = recordNumber(text);
        EXPECT_TRUE(n.has_value()) << "a damaged record of " << text.size() << " bytes was read back";
        if (n) present.insert(*n);
    }
    for (const auto n : committed) EXPECT_TRUE(present.contains(n)) << "committed record " << n << " is lost";
}

// The local database (SQLite through the platform's queue).

fs::path databasePath() { return library() / "crash.sqlite"; }

// Both the writer and the check come through here, on a new file or on one a killed writer left,
// so the folder and the table are made only where they are missing.
std::shared_ptr<platform::db::DatabaseQueue> openDatabase() {
    fs::create_directories(library());
    auto queue = std::make_shared<platform::db::DatabaseQueue>(databasePath());
    queue->write([](platform::db::Database& db) {
        db.execute("CREATE TABLE IF NOT EXISTS record (n INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    });
    return queue;
}

CrashStore databaseStore() {
    return {"database",
            [](std::uint64_t n) {
                static const auto queue = openDatabase();
                queue->write([n](platform::db::Database& db) {
                    // n is the primary key, so a number written twice would be refused. The test
                    // starts its rounds 1000000 apart and a writer stops after 100000 records, so
                    // the ranges never meet.
                    db.execute("INSERT INTO record (n, body) VALUES (?, ?)",
                               {static_cast<std::int64_t>(n), recordText(n)});
                });
            },
            [](const std::vector<std::uint64_t>& committed) {
                auto queue = openDatabase();
                const auto integrity = queue->read([](platform::db::Database& db) {
                    // SQLite answers with the single row "ok" for a sound file and with
                    // descriptions of the damage otherwise; the first row is enough to tell them
                    // apart.
                    return db.fetchOne("PRAGMA integrity_check")->text("integrity_check");
                });
                EXPECT_EQ(integrity, "ok");
                const auto rows =
                    queue->read([](platform::db::Database& db) { return db.fetchAll("SELECT body FROM record"); });
                std::vector<std::string> stored;
                for (const auto& row : rows) stored.push_back(row.text("body"));
                expectRecords(stored, committed);
            }};
}

// User defaults: one key a record.

CrashStore userDefaultsStore() {
    return {"userDefaults",
            [](std::uint64_t n) {
                platform::UserDefaults::suite(defaultsSuite)->set(platform::PropertyList(recordText(n)), recordKey(n));
            },
            [](const std::vector<std::uint64_t>& committed) {
                auto defaults = platform::UserDefaults::suite(defaultsSuite);
                std::vector<std::string> stored;
                for (const auto& [key, value] : defaults->dictionaryRepresentation()) {
                    // The dictionary may hold keys that are not records, and those must not be
                    // judged as damaged ones.
                    if (!key.starts_with("record-")) continue;
                    const auto* text = value.stringValue();
                    ASSERT_NE(text, nullptr) << key;
                    stored.push_back(*text);
                    // Ties each value to its own key, which expectRecords cannot see. A damaged
                    // text falls back to "record-0", a key the test's rounds never write as they
                    // start at 1000000, so it fails here too.
                    EXPECT_EQ(recordKey(recordNumber(*text).value_or(0)), key);
                }
                expectRecords(stored, committed);
                expectNothingSetAside(library());
            }};
}

// The keychain: one generic password a record.

sec::SecDictionary keychainQuery(std::uint64_t n) {
    // The writer adds an item under these attributes and the check searches by the same ones. The
    // account carries the number, so each record is an item of its own.
    return {{sec::kSecClass, sec::kSecClassGenericPassword},
            {sec::kSecAttrService, "crash"},
            {sec::kSecAttrAccount, recordKey(n)}};
}

CrashStore keychainStore() {
    return {"keychain",
            [](std::uint64_t n) {
                auto item = keychainQuery(n);
                item.set(sec::kSecValueData, sec::SecData::fromString(recordText(n)));
                // This adds and never updates, so a number already in the keychain is refused as a
                // duplicate.
                const auto status = sec::SecItemAdd(item, nullptr);
                if (status != sec::errSecSuccess) {
                    std::fprintf(stderr, "the keychain refused record %llu: %d\n",
                                 static_cast<unsigned long long>(n), static_cast<int>(status));
                    // Leaves at once, before the number is reported. The test sees an ordinary
                    // exit where it expects a signal and fails the round.
                    std::_Exit(2);
                }
            },
            [](const std::vector<std::uint64_t>& committed) {
                for (const auto n : committed) {
                    auto query = keychainQuery(n);
                    // Without this the search would succeed but hand back no data to compare.
                    query.set(sec::kSecReturnData, true);
                    sec::SecValue result;
                    ASSERT_EQ(sec::SecItemCopyMatching(query, &result), sec::errSecSuccess)
                        << "committed record " << n << " is lost";
                    const auto* data = result.get_if<sec::SecData>();
                    ASSERT_NE(data, nullptr);
                    EXPECT_EQ(std::string(data->begin(), data->end()), recordText(n));
                }
                expectNothingSetAside(platform::worldPaths().keychainRoot);
            }};
}

// The library state files: an encrypted, coded value in one file, written
// whole each time (the form the libraries' persisted values take).

persistence::Storage<std::vector<std::string>> stateFile() {
    // A value is coded, then encrypted, then written; reading goes the other way. The key is a
    // constant because the check has to decrypt what another process wrote.
    const auto url = platform::URL::fileURL((library() / "crash-state.bin").string());
    return persistence::ByteStorage::file(url, platform::DataWritingOptions::atomicWrite())
        .encrypted(platform::Data::fromString(std::string(32, 'k')),
                   persistence::PersistenceSettings::current().initializationVector,
                   persistence::StorageEncryption::encrypt, persistence::StorageEncryption::decrypt)
        .codable<std::vector<std::string>>();
}

std::optional<std::vector<std::string>> readStateFile() {
    // A missing file is a valid empty list, as a writer may die before its first write. A file
    // that is there but does not read back gives no value, and the check fails on that.
    if (!fs::exists(library() / "crash-state.bin")) return std::vector<std::string>{};
    return stateFile().get();
}

CrashStore stateFileStore() {
    return {"stateFile",
            [](std::uint64_t n) {
                // The list is read once and then kept in memory. Since each write replaces the
                // whole file, starting without the records of earlier rounds would erase them.
                static auto records = [] {
                    fs::create_directories(library());
                    return readStateFile().value_or(std::vector<std::string>{});
                }();
                records.push_back(recordText(n));
                stateFile().set(records);
            },
            [](const std::vector<std::uint64_t>& committed) {
                const auto stored = readStateFile();
                ASSERT_TRUE(stored.has_value()) << "the state file does not read back";
                expectRecords(*stored, committed);
            }};
}

// The analytics events queue: the pending events under their defaults key,
// written as the event storage writes them.

nimbl::StoredEvent storedEvent(std::uint64_t n) {
    nimbl::StoredEvent event;
    // The id carries the whole record text, not just the number, because the check looks at
    // nothing but the ids.
    event.id = recordText(n);
    event.timestamp = static_cast<double>(n);
    event.app = "crash";
    return event;
}

CrashStore eventQueueStore() {
    return {"eventQueue",
            [](std::uint64_t n) {
                static const storages::KVStorage storage(platform::UserDefaults::suite(eventsSuite));
                // Loads the events of earlier rounds before the first write, which stores the
                // complete list under the one key.
                static auto events = storage.get(nimbl::EventStorageImpl::storageKey(), platform::JSONDecoder{})
                                         .value_or(std::vector<nimbl::StoredEvent>{});
                events.push_back(storedEvent(n));
                storage.setEncoded(events, nimbl::EventStorageImpl::storageKey(), platform::JSONEncoder{});
            },
            [](const std::vector<std::uint64_t>& committed) {
                const storages::KVStorage storage(platform::UserDefaults::suite(eventsSuite));
                // Unlike in the writer, no empty list stands in for a missing value, so pending
                // events that cannot be decoded fail the check.
                const auto events = storage.get(nimbl::EventStorageImpl::storageKey(), platform::JSONDecoder{});
                ASSERT_TRUE(events.has_value()) << "the pending events do not read back";
                std::vector<std::string> ids;
                for (const auto& event : *events) ids.push_back(event.id);
                expectRecords(ids, committed);
                expectNothingSetAside(library());
            }};
}

// The monitoring events file: a locked JSON file read and replaced under
// its lock, as the monitoring library keeps its queue.

tinglet::FileStorage<std::vector<std::string>> monitoringFile() {
    fs::create_directories(library());
    return tinglet::FileStorage<std::vector<std::string>>::live((library() / "crash-monitoring.json").string());
}

CrashStore monitoringQueueStore() {
    return {"monitoringQueue",
            [](std::uint64_t n) {
                static const auto storage = monitoringFile();
                storage.withExclusiveAccess(true, [n](tinglet::MutexFileHandler<std::vector<std::string>>& file) {
                    // The list is read again for every record and nothing is kept between calls,
                    // so reading, appending and replacing must stay inside the one locked call.
                    auto records = file.read().value_or(std::vector<std::string>{});
                    records.push_back(recordText(n));
                    file.write(records);
                });
            },
            [](const std::vector<std::uint64_t>& committed) {
                std::optional<std::vector<std::string>> stored;
                try {
                    // A damaged file can show itself as an exception, which is turned into a
                    // failure with its message. A read without a value counts as an empty list,
                    // which still fails if any record was committed.
                    stored = monitoringFile().withExclusiveAccess(
                        true, [](tinglet::MutexFileHandler<std::vector<std::string>>& file) { return file.read(); });
                } catch (const std::exception& error) {
                    FAIL() << "the events file does not read back: " << error.what();
                }
                expectRecords(stored.value_or(std::vector<std::string>{}), committed);
            }};
}


// The monitoring library's pending-events file, through its events manager:
// adds append in place, a restart's first add reads the list and rewrites it.

struct MonitoringWorld {
    // The queue and the scheduler must stay declared above the manager: members are built in this
    // order, and make() hands both to it.
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    tinglet::EventsManager manager;

    static fs::path file(const char* name) { return library() / "monitoring" / name; }

    // Runs whatever the manager queued while it was being made, so the first add starts from an
    // empty queue.
    MonitoringWorld() : manager(make()) { runQueue(); }

    tinglet::EventsManager make() {
        fs::create_directories(library() / "monitoring");
        // Copied into the id closure below, which counts on by itself; the first id it makes ends
        // in the byte 1.
        int ids = 0;
        return tinglet::EventsManager::make(tinglet::EventsManager::Inputs{
            tinglet::EventsManager::EventsStorage::live(file("events").string()),
            tinglet::FileStorage<tinglet::EventsManager::ProcessID>::live(file("process").string()),
            tinglet::FileStorage<tinglet::SetupResponse>::live(file("setup").string()),
            tinglet::TingletAPIManager{
                []() -> tinglet::TingletAPIManager::SetupResult {
                    // Setup and sending both answer with a 503 failure, so the manager never hears
                    // that an event was delivered.
                    return std::unexpected(tinglet::RequestExecutor::Error::unsuccessfulResponse(503, std::nullopt));
                },
                [](const std::vector<tinglet::DebugEventWithMetadata>&, bool) -> tinglet::TingletAPIManager::SendResult {
                    return std::unexpected(tinglet::RequestExecutor::Error::unsuccessfulResponse(503, std::nullopt));
                }},
            queue, scheduler,
            zntchronel::TimeProvider{[] { return platform::Date::withTimeIntervalSince1970(1000); },
                                     [] { return platform::Calendar::current(); }},
            tinglet::UserInfo::make([] { return false; }, [] { return std::map<std::string, std::int64_t>{}; }),
            [ids]() mutable {
                platform::UUID::Bytes bytes{};
                bytes[15] = static_cast<std::uint8_t>(++ids);
                return platform::UUID(bytes);
            },
            tinglet::InfoProviders{}, platform::UUID::zero()});
    }

    void runQueue() {
        while (!queue->isEmpty()) queue->runNext();
    }

    // Queues the event and then runs the queue until it is empty. The writer reports n as soon as
    // this returns, so no work for the event may still be waiting.
    void add(std::uint64_t n) {
        tinglet::DebugEventWithMetadata event;
        platform::UUID::Bytes bytes{};
        // Spreads n over the last eight bytes, lowest byte last: 1000000 is 0x0F4240, so bytes 13
        // to 15 become 0F 42 40. This gives each number its own event id.
        for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
        event.id = platform::UUID(bytes);
        event.categories = {recordText(n)};
        manager.addEvent(event);
        runQueue();
    }
};

CrashStore monitoringEventsStore() {
    return {"monitoringEvents",
            [](std::uint64_t n) {
                // One manager serves the whole writer process, so only its first add meets the
                // file an earlier writer left.
                static MonitoringWorld monitoring;
                monitoring.add(n);
            },
            [](const std::vector<std::uint64_t>& committed) {
                // A restart: the first add reads what the dead process left.
                {
                    // Adds record 1 as a marker, a number below those of the test's rounds. The
                    // block ends the manager's life before the file is read directly below.
                    MonitoringWorld monitoring;
                    monitoring.add(1);
                }
                std::optional<std::vector<tinglet::DebugEventWithMetadata>> events;
                try {
                    events = tinglet::EventsManager::EventsStorage::live(MonitoringWorld::file("events").string())
                                 .withExclusiveAccess(true, [](auto& file) { return file.read(); });
                } catch (const std::exception& error) {
                    FAIL() << "the events file does not read back: " << error.what();
                }
                ASSERT_TRUE(events.has_value());
                std::vector<std::string> stored;
                for (const auto& event : *events) {
                    // add() stores exactly one category, the record text, so any other count means
                    // a damaged event.
                    ASSERT_EQ(event.categories.size(), 1U);
                    stored.push_back(event.categories[0]);
                }
                // The marker must come last, which shows that the add after the restart went
                // behind the events already there.
                EXPECT_EQ(stored.back(), recordText(1));
                // Takes off only this check's marker. Markers of earlier checks may still be in
                // the list and pass as whole records.
                stored.pop_back();
                expectRecords(stored, committed);
            }};
}


}  // namespace

// Worked out anew on each call, so it follows the world paths set at that moment.
std::filesystem::path library() { return platform::worldPaths().containerRoot / "Library"; }

// Must depend on n alone, since the writer and the check each build the text for themselves and
// compare it byte by byte.
std::string recordText(std::uint64_t n) {
    std::string text = "record " + std::to_string(n) + ":";
    // Between 1024 and 4095 letters, so neighbouring records differ in length and letter. For n =
    // 1000000 the remainder is 1472, which gives 2496 times 'o' after the 15 characters of "record
    // 1000000:", 2511 bytes in all.
    text.append(1024 + (n * 7919) % 3072, static_cast<char>('a' + n % 26));
    return text;
}

// The names are looked up by crashStore() and also become test name suffixes, so each must be
// unique and made of letters, digits or underscores.
std::vector<CrashStore> libraryStores() {
    return {databaseStore(),   userDefaultsStore(), keychainStore(),         stateFileStore(),
            eventQueueStore(), monitoringQueueStore(), monitoringEventsStore()};
}

// The pointer leads into the static list of crashStores() and stays valid while the process runs;
// an unknown name gives null.
const CrashStore* crashStore(std::string_view name) {
    for (const auto& store : crashStores()) {
        if (store.name == name) return &store;
    }
    return nullptr;
}

// Returns 2 when the writer cannot be set up, 3 when a report fails and 0 when it runs out of
// records. The test counts each of these as a failed round, because it expects the writer to die
// by a signal.
int runCrashWriter(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s --crash-writer STORE CONTAINER KEYCHAIN FIRST [FILE-SIZE-LIMIT]\n", argv[0]);
        return 2;
    }
    const CrashStore* store = crashStore(argv[2]);
    if (!store) {
        std::fprintf(stderr, "no store named %s\n", argv[2]);
        return 2;
    }
    // Must come before the first write, since the stores find their folders through these paths.
    platform::setWorldPaths({argv[3], argv[4]});
    const std::uint64_t first = std::strtoull(argv[5], nullptr, 10);
    if (argc == 7) {
        // The first write that would make any file larger than this dies
        // inside the write (SIGXFSZ), after the bytes up to the limit.
        const rlim_t limit = std::strtoull(argv[6], nullptr, 10);
        // The test passes its largest file's size plus 1 to 16384 bytes: with 40000 and 5000 the
        // limit is 45000. The limit holds for regular files, so reports through the pipe are not
        // affected.
        const rlimit size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 2;
    }
    // Bounded, should the test never come to kill it.
    for (std::uint64_t n = first; n < first + 100000; ++n) {
        // The order is the promise under test: a number is reported only once its write has
        // returned, so each reported record has to survive the kill.
        store->write(n);
        // Descriptor 3 is the pipe's writing end, put there when the test spawned this process.
        // Eight bytes go into a pipe in one piece, so a kill cannot leave half a number in it.
        if (::write(3, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 3;
    }
    return 0;
}

}  // namespace quorvo::crash
