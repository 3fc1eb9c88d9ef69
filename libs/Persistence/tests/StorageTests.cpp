/*
 * Checks how storages behave alone and stacked: bytes in user defaults, a file or memory, wrapped
 * by encryption, coding, read-only and default layers. A write passes from the outermost wrapper
 * inwards to the medium, and a read comes back the other way. The tests often keep a shared cell
 * beneath the wrappers, so they can inspect or damage the stored bytes without going through the
 * storage. Much of the checking separates three outcomes: a value, nothing, and an error that has
 * to reach the caller.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

#include "Persistence/PersistenceSettings.hpp"
#include "Persistence/Storage.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/testing/World.hpp"

using namespace persistence;
using platform::Data;

namespace {

struct Record {
    std::string name;
    double score = 0;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("name", name);
        c.encode("score", score);
    }
    static Record decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("name"), c.decode<double>("score")};
    }
    bool operator==(const Record&) const = default;
};

// A byte storage in memory that counts the calls of the crypt functions.
struct CryptSpy {
    int encrypts = 0;
    int decrypts = 0;
    bool encryptFails = false;
    // The returned function holds a pointer to this spy, so the spy must outlive every storage
    // built with it. Key and vector are ignored: the fake tests the wiring, not the cryptography.
    CryptFunction encrypt() {
        return [this](const Data& in, const Data&, const Data&, cryptalis::Encryption::Algorithm a) -> std::optional<Data> {
            EXPECT_EQ(a, cryptalis::Encryption::Algorithm::AES256);
            ++encrypts;
            if (encryptFails) return std::nullopt;
            Data out = in;
            out.append("!");
            return out;
        };
    }
    CryptFunction decrypt() {
        return [this](const Data& in, const Data&, const Data&, cryptalis::Encryption::Algorithm) -> std::optional<Data> {
            ++decrypts;
            // The emptiness check comes first because size() - 1 would wrap around on empty bytes.
            // Input without the trailing '!' counts as undecryptable, which lets a test simulate
            // damage with any other text.
            if (in.isEmpty() || in[in.size() - 1] != '!') return std::nullopt;
            return Data(std::vector<std::uint8_t>(in.begin(), in.end() - 1));
        };
    }
};

enum class StorageKey { legal, vantor };

}  // namespace

// A specialization must stand in a namespace that encloses the template, so the unnamed namespace
// is closed above and reopened below. It also has to precede the first use of a StorageKey as a
// key.
template <>
struct platform::RawRepresentable<StorageKey> {
    static constexpr std::array<std::pair<StorageKey, std::string_view>, 2> cases{
        {{StorageKey::legal, "Legal"}, {StorageKey::vantor, "vantor.storage.persisted"}}};
};

namespace {

// Both functions share ownership of the cell, so storages made from one cell see each other's
// writes. An empty optional means nothing is stored, which differs from stored bytes of length
// zero.
ByteStorage memory(std::shared_ptr<std::optional<Data>> cell) {
    return ByteStorage([cell] { return *cell; }, [cell](const Data& d) { *cell = d; });
}

// Reads throw 7 and writes throw 8, so a test can tell which side of the medium an error came
// from.
ByteStorage failing() {
    return ByteStorage([]() -> std::optional<Data> { throw platform::Error("Test", 7); },
                       [](const Data&) { throw platform::Error("Test", 8); });
}

// Gives 0 when nothing is thrown, which matches none of the expected codes. Exceptions of other
// types pass through and fail the test.
long errorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.code();
    }
    return 0;
}

class StorageTest : public ::testing::Test {
protected:
    platform::test::World world;
};

TEST_F(StorageTest, UserDefaultsFormKeepsBytesUnderTheVerbatimKey) {
    auto defaults = platform::UserDefaults::standard();
    auto storage = ByteStorage::userDefaults("Legal", defaults);
    EXPECT_EQ(storage.get(), std::nullopt);
    storage.set(Data{1, 2, 3});
    EXPECT_EQ(storage.get(), (Data{1, 2, 3}));
    // Reading through the defaults themselves shows that the key is used without a prefix or other
    // change.
    EXPECT_EQ(defaults->data("Legal"), (Data{1, 2, 3}));

    // A value of another type under the key reads as nothing instead of raising an error.
    defaults->set("not bytes", "Legal");
    EXPECT_EQ(storage.get(), std::nullopt);

    // A key value stands for its raw text.
    ByteStorage::userDefaults(StorageKey::vantor, defaults).set(Data{5});
    EXPECT_EQ(defaults->data("vantor.storage.persisted"), Data{5});

    // Two copies share the medium and neither caches.
    auto copy = storage;
    copy.set(Data{9});
    EXPECT_EQ(storage.get(), (Data{9}));
}

TEST_F(StorageTest, FileFormFailsOnAMissingFileAndReadsWhatWasWritten) {
    // A write into a missing folder fails, as the last check of this test shows, so the container
    // is prepared before the first set.
    platform::FileManager::prepareContainer();
    auto url = platform::URL::fileURL((world.containerRoot() / "Documents" / "state.bin").string());
    auto storage = ByteStorage::file(url, platform::DataWritingOptions::atomicWrite());
    EXPECT_EQ(errorCode([&] { storage.get(); }), platform::NSFileReadNoSuchFileError);
    storage.set(Data{});
    EXPECT_EQ(storage.get(), Data{});  // an empty file is empty bytes, not nothing
    storage.set(Data{4, 5});
    EXPECT_EQ(storage.get(), (Data{4, 5}));

    auto nowhere = ByteStorage::file(platform::URL::fileURL((world.containerRoot() / "no" / "dir" / "f").string()));
    EXPECT_EQ(errorCode([&] { nowhere.set(Data{1}); }), platform::NSFileNoSuchFileError);
}

TEST_F(StorageTest, EncryptedFormFailuresAsTheTableSays) {
    CryptSpy spy;
    auto cell = std::make_shared<std::optional<Data>>();
    auto storage = memory(cell).encrypted(Data::fromString("key"), Data::fromString("iv"), spy.encrypt(), spy.decrypt());

    EXPECT_EQ(storage.get(), std::nullopt);
    EXPECT_EQ(spy.decrypts, 0);  // nothing stored: no decrypt call

    storage.set(Data::fromString("abc"));
    EXPECT_EQ(**cell, Data::fromString("abc!"));
    EXPECT_EQ(storage.get(), Data::fromString("abc"));

    spy.encryptFails = true;
    try {
        storage.set(Data::fromString("new"));
        FAIL() << "no error";
    } catch (const StorageError::Encryption& e) {
        EXPECT_EQ(e, StorageError::Encryption::cannotEncryptData());
    }
    EXPECT_EQ(storage.get(), Data::fromString("abc"));  // inner untouched

    *cell = Data::fromString("garbage");
    EXPECT_EQ(storage.get(), std::nullopt);  // undecryptable: nothing, no error

    auto broken = failing().encrypted(Data(), Data(), spy.encrypt(), spy.decrypt());
    EXPECT_EQ(errorCode([&] { broken.get(); }), 7);
    // Encryption runs before the inner write. With the flag still set, the encryption error would
    // come first and code 8 would never be reached.
    spy.encryptFails = false;
    EXPECT_EQ(errorCode([&] { broken.set(Data{1}); }), 8);
}

TEST_F(StorageTest, EncryptedWithAESNeedsA32ByteKey) {
    auto cell = std::make_shared<std::optional<Data>>();
    auto iv = PersistenceSettings::current().initializationVector;
    // AES works on 16-byte blocks, and the vector has to be one block long. ASSERT ends the test
    // here, since the checks below mean nothing with a wrong length.
    ASSERT_EQ(iv.size(), 16u);
    auto good = memory(cell).encrypted(Data::fromString("0123456789abcdef0123456789abcdef"), iv,
                                       StorageEncryption::encrypt, StorageEncryption::decrypt);
    good.set(Data::fromString("state"));
    EXPECT_NE(**cell, Data::fromString("state"));
    EXPECT_EQ(good.get(), Data::fromString("state"));

    // One character short: 31 bytes instead of 32. The cell still holds what the good key wrote,
    // so the empty read below comes from the failed decryption, not from an empty cell.
    auto shortKey = memory(cell).encrypted(Data::fromString("0123456789abcdef0123456789abcde"), iv,
                                           StorageEncryption::encrypt, StorageEncryption::decrypt);
    EXPECT_THROW(shortKey.set(Data::fromString("x")), StorageError::Encryption);
    EXPECT_EQ(shortKey.get(), std::nullopt);
}

TEST_F(StorageTest, CodedFormSwallowsUndecodableBytesButNotEncodingFailuresAndTheStrictFormReportsThem) {
    auto cell = std::make_shared<std::optional<Data>>();
    auto storage = memory(cell).codable<Record>();
    EXPECT_EQ(storage.get(), std::nullopt);
    storage.set(Record{"a", 1.5});
    EXPECT_EQ(storage.get(), (Record{"a", 1.5}));

    *cell = Data::fromString(R"({"name": 3})");
    EXPECT_EQ(storage.get(), std::nullopt);
    storage.set(Record{"b", 2});
    EXPECT_EQ(storage.get(), (Record{"b", 2}));

    // JSON has no NaN, so encoding throws before the inner storage is written and the earlier
    // record survives.
    EXPECT_THROW(storage.set(Record{"nan", std::nan("")}), platform::EncodingError);
    EXPECT_EQ(storage.get(), (Record{"b", 2}));

    // Only decoding failures turn into nothing; an error from the medium still reaches the caller.
    EXPECT_EQ(errorCode([] { failing().codable<Record>().get(); }), 7);

    // The strict form reports the damage instead, and writes alike.
    auto strict = memory(cell).strictlyCodable<Record>();
    EXPECT_EQ(strict.get(), (Record{"b", 2}));
    *cell = Data::fromString(R"({"name": 3})");
    EXPECT_THROW(strict.get(), platform::DecodingError);
    strict.set(Record{"c", 3});
    EXPECT_EQ(storage.get(), (Record{"c", 3}));
    *cell = std::nullopt;
    // An empty cell is not damage, so even the strict form returns nothing without throwing.
    EXPECT_EQ(strict.get(), std::nullopt);
}

TEST_F(StorageTest, ReadOnlyDefaultedAndEmptyForms) {
    auto cell = std::make_shared<std::optional<Data>>(Data{1});
    auto readOnly = memory(cell).readOnly(true);
    // Writes to a read-only storage are dropped silently: no error, and the cell keeps its 1.
    readOnly.set(Data{2});
    readOnly.set(Data{3});
    EXPECT_EQ(readOnly.get(), Data{1});
    memory(cell).readOnly(false).set(Data{4});
    EXPECT_EQ(**cell, Data{4});

    auto empty = std::make_shared<std::optional<Data>>();
    auto defaulted = memory(empty).withDefault(Data{7});
    EXPECT_EQ(defaulted.get(), Data{7});
    defaulted.set(Data{8});
    EXPECT_EQ(defaulted.get(), Data{8});
    // The default stands in for a missing value only and does not hide a read error.
    EXPECT_EQ(errorCode([] { failing().withDefault(Data{1}).get(); }), 7);

    auto nothing = Storage<int>::empty();
    nothing.set(5);
    EXPECT_EQ(nothing.get(), std::nullopt);
}

TEST_F(StorageTest, RequiredValueCallsTheHandlerWhenNothingCanBeRead) {
    std::string message;
    int line = 0;
    auto handler = [&](const std::function<std::string()>& m, std::string_view, int l) {
        message = m();
        line = l;
        return Data{42};
    };
    // Unlike withDefault, value() also turns a read error into the fallback: the medium throws 7,
    // yet the handler runs and its 42 comes back.
    EXPECT_EQ(failing().value(handler, "StorageTests.cpp", 12), Data{42});
    EXPECT_EQ(message, "This storage does not contain any value.");
    EXPECT_EQ(line, 12);
    // Cleared so that the next message check proves a second call of the handler.
    message.clear();
    EXPECT_EQ(ByteStorage::empty().value(handler), Data{42});
    EXPECT_EQ(message, "This storage does not contain any value.");
    auto cell = std::make_shared<std::optional<Data>>(Data{1});
    EXPECT_EQ(memory(cell).value(handler), Data{1});
}

TEST_F(StorageTest, TheUsualChainRoundTripsThroughUserDefaults) {
    // Order matters: the record is coded to bytes, those are encrypted, and the result goes to the
    // defaults. Reading undoes the steps in reverse.
    auto storage = ByteStorage::userDefaults("vantor.storage.persisted", platform::UserDefaults::standard())
                       .encrypted(Data::fromString("0123456789abcdef0123456789abcdef"),
                                  PersistenceSettings::current().initializationVector, StorageEncryption::encrypt,
                                  StorageEncryption::decrypt)
                       .codable<Record>();
    storage.set(Record{"chain", 3});
    platform::runResetHooks();  // the process ends and starts again
    // The whole chain is rebuilt, with the standard defaults asked for again, so the record can
    // come only from what was persisted. Key and vector must equal those used for writing; the
    // vector does because this test never changes the setting.
    auto again = ByteStorage::userDefaults("vantor.storage.persisted", platform::UserDefaults::standard())
                     .encrypted(Data::fromString("0123456789abcdef0123456789abcdef"),
                                PersistenceSettings::current().initializationVector, StorageEncryption::encrypt,
                                StorageEncryption::decrypt)
                     .codable<Record>();
    EXPECT_EQ(again.get(), (Record{"chain", 3}));
}

TEST(PersistenceSettings, TheInitializationVectorIsASettingWithADefault) {
    platform::test::World world;
    EXPECT_EQ(PersistenceSettings::current(), PersistenceSettings::defaults());
    PersistenceSettings::setCurrent({Data::fromString("fedcba9876543210")});
    EXPECT_EQ(PersistenceSettings::current().initializationVector, Data::fromString("fedcba9876543210"));
    // The setting is process-wide state, and the hooks put the default back, so the replaced
    // vector does not leak into later tests.
    platform::runResetHooks();
    EXPECT_EQ(PersistenceSettings::current(), PersistenceSettings::defaults());
}

}  // namespace
