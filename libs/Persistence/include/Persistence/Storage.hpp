#pragma once
// A persisted value of one type behind two operations: a read (nothing
// stored is an ordinary answer) and an overwrite. Forms wrap one storage in
// another: bytes in user defaults or a file, then encrypted, then coded into
// a structured value, then batched (Storage::batching). A storage holds two
// callables; copies share whatever they captured (the medium, the inner
// storage, keys), and no form caches.
//
// Failures are exceptions: the medium's or the coder's error passed through
// unchanged, or StorageError::Encryption from the encrypted form.
//
// Besides the read and the write a storage carries `flush()`: the batching
// form writes its newest pending value at once; every other form passes the
// call to the storage it wraps (the media have nothing pending).
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "Cryptalis/Encryption.hpp"
#include "Persistence/BatchingStorageManager.hpp"
#include "Persistence/Logger.hpp"
#include "Persistence/StorageError.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/combine/Empty.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace persistence {

template <class Value>
class Storage;

using ByteStorage = Storage<platform::Data>;

/// (input, key, initialisation vector, algorithm) -> output, or nothing. The
/// encrypted form always selects AES256.
using CryptFunction =
    std::function<std::optional<platform::Data>(const platform::Data& input, const platform::Data& key,
                                                const platform::Data& iv, cryptalis::Encryption::Algorithm)>;

namespace detail {
ByteStorage userDefaultsStorage(std::string key, std::shared_ptr<platform::UserDefaults> defaults);
ByteStorage fileStorage(platform::URL url, platform::DataWritingOptions options);
ByteStorage encryptedStorage(ByteStorage inner, platform::Data key, platform::Data iv, CryptFunction encrypt,
                             CryptFunction decrypt);
inline constexpr std::string_view noValueMessage = "This storage does not contain any value.";
}  // namespace detail

template <class Value>
class Storage {
public:
    using value_type = Value;
    using Getter = std::function<std::optional<Value>()>;
    using Setter = std::function<void(const Value&)>;
    using Flusher = std::function<void()>;
    /// Receives the message (made on demand), the caller's file and line;
    /// stops the program or returns a replacement value.
    using FailureHandler =
        std::function<Value(const std::function<std::string()>& message, std::string_view file, int line)>;

    Storage(Getter get, Setter set, Flusher flush = nullptr)
        : get_(std::move(get)), set_(std::move(set)), flush_(std::move(flush)) {}

    /// The stored value, or nothing; the read's failure propagates.
    std::optional<Value> get() const { return get_(); }
    /// Replaces the stored value; the write's failure propagates.
    void set(const Value& value) const { set_(value); }
    /// Makes pending writes reach the medium before it returns.
    void flush() const {
        if (flush_) flush_();
    }

    /// Reads nothing; accepts every write and drops it.
    static Storage empty() {
        return Storage([] { return std::optional<Value>(); }, [](const Value&) {});
    }

    /// The stored value; when there is none or the read fails, what the
    /// failure handler returns for "This storage does not contain any value.".
    Value value(const FailureHandler& orFail, std::source_location where = std::source_location::current()) const {
        return value(orFail, where.file_name(), static_cast<int>(where.line()));
    }
    Value value(const FailureHandler& orFail, std::string_view file, int line) const {
        std::optional<Value> stored;
        try {
            stored = get();
        } catch (...) {
            stored.reset();
        }
        if (stored) return std::move(*stored);
        return orFail([] { return std::string(detail::noValueMessage); }, file, line);
    }

    // Byte media.

    /// Bytes under `key` of the store: a read yields nothing when the key is
    /// absent or holds something other than bytes; neither call fails.
    static ByteStorage userDefaults(std::string key, std::shared_ptr<platform::UserDefaults> defaults)
        requires std::same_as<Value, platform::Data>
    {
        return detail::userDefaultsStorage(std::move(key), std::move(defaults));
    }
    template <platform::RawRepresentableType Key>
        requires std::same_as<Value, platform::Data> && std::convertible_to<platform::RawValueOf<Key>, std::string>
    static ByteStorage userDefaults(const Key& key, std::shared_ptr<platform::UserDefaults> defaults) {
        return detail::userDefaultsStorage(std::string(platform::rawValue(key)), std::move(defaults));
    }

    /// The whole file: a missing or unreadable file fails the read with the
    /// platform's error; the write uses the given options. No folder is created.
    static ByteStorage file(platform::URL url, platform::DataWritingOptions options = {})
        requires std::same_as<Value, platform::Data>
    {
        return detail::fileStorage(std::move(url), options);
    }

    // Wrapping forms.

    /// Encrypts writes and decrypts reads with the given functions (AES256
    /// selected). Undecryptable bytes read as nothing; an encryption that
    /// yields nothing fails with StorageError::Encryption and leaves the
    /// inner storage untouched.
    ByteStorage encrypted(platform::Data key, platform::Data iv, CryptFunction encrypt, CryptFunction decrypt) const
        requires std::same_as<Value, platform::Data>
    {
        return detail::encryptedStorage(*this, std::move(key), std::move(iv), std::move(encrypt),
                                        std::move(decrypt));
    }

    /// A storage of T over these bytes: `encoder.encode(value)` gives bytes,
    /// `decoder.template decode<T>(bytes)` reads them. Undecodable bytes read
    /// as nothing; an encoding failure fails the write, inner untouched.
    template <class T, class Encoder, class Decoder>
        requires std::same_as<Value, platform::Data>
    Storage<T> coded(Encoder encoder, Decoder decoder) const {
        return codedWith<T>(std::move(encoder), std::move(decoder), false);
    }

    /// The coded form with JSON coders of default settings.
    template <class T>
        requires std::same_as<Value, platform::Data>
    Storage<T> codable() const {
        return coded<T>(platform::JSONEncoder{}, platform::JSONDecoder{});
    }

    /// The codable form for owners that report a damaged value: bytes that
    /// do not decode fail the read with the decoder's error instead of
    /// reading as nothing. Writes as `codable`.
    template <class T>
        requires std::same_as<Value, platform::Data>
    Storage<T> strictlyCodable() const {
        return codedWith<T>(platform::JSONEncoder{}, platform::JSONDecoder{}, true);
    }

    /// With the flag set: reads unchanged, writes accepted and dropped.
    Storage readOnly(bool flag) const {
        if (!flag) return *this;
        Storage inner = *this;
        return Storage([inner] { return inner.get(); }, [](const Value&) {}, [inner] { inner.flush(); });
    }

    /// Reads yield the default where the inner storage holds nothing.
    Storage withDefault(Value defaultValue) const {
        Storage inner = *this;
        return Storage(
            [inner, defaultValue]() -> std::optional<Value> {
                std::optional<Value> stored = inner.get();
                return stored ? std::move(stored) : std::optional<Value>(defaultValue);
            },
            [inner](const Value& value) { inner.set(value); }, [inner] { inner.flush(); });
    }

    /// Writes return at once and reach this storage later on the scheduler,
    /// one at a time, a burst collapsed to its first and newest value; a
    /// failing write is dropped. Reads go to this storage directly and may
    /// not yet see values still waiting. `flush()` writes the newest waiting
    /// value at once; releasing the last copy of the result flushes too.
    Storage batching(platform::combine::AnyScheduler scheduler) const {
        Storage inner = *this;
        auto manager = std::make_shared<BatchingStorageManager<Value>>(
            std::move(scheduler), [inner](const Value& value) {
                try {
                    inner.set(value);
                } catch (...) {
                    // A failed write is not retried; the next write tries the medium again.
                }
                return platform::combine::eraseToAnyPublisher(
                    std::make_shared<platform::combine::Empty<Value>>(true));
            });
        return Storage([inner] { return inner.get(); }, [manager](const Value& value) { manager->send(value); },
                       [manager] { manager->flush(); });
    }

    /// Reports each successful read and write to the logger; failures pass
    /// through unlogged.
    Storage logged(Logger<Value> logger) const {
        Storage inner = *this;
        return Storage(
            [inner, logger]() -> std::optional<Value> {
                std::optional<Value> value = inner.get();
                if (logger.logRead) logger.logRead(value);
                return value;
            },
            [inner, logger](const Value& value) {
                inner.set(value);
                if (logger.logWrite) logger.logWrite(value);
            },
            [inner] { inner.flush(); });
    }

private:
    /// The coded form; `strict`: undecodable bytes fail the read with the
    /// decoder's error instead of reading as nothing.
    template <class T, class Encoder, class Decoder>
    Storage<T> codedWith(Encoder encoder, Decoder decoder, bool strict) const {
        Storage inner = *this;
        return Storage<T>(
            [inner, decoder, strict]() -> std::optional<T> {
                std::optional<platform::Data> bytes = inner.get();
                if (!bytes) return std::nullopt;
                try {
                    return decoder.template decode<T>(*bytes);
                } catch (const std::exception&) {
                    if (strict) throw;
                    return std::nullopt;
                }
            },
            [inner, encoder](const T& value) {
                platform::Data bytes = encoder.encode(value);
                inner.set(bytes);
            },
            [inner] { inner.flush(); });
    }

    Getter get_;
    Setter set_;
    Flusher flush_;
};

}  // namespace persistence
