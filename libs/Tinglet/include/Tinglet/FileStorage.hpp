#pragma once
// JSON file storage of one value type under an exclusive advisory lock.
//
// MutexFileHandler reads and writes the locked file: an empty file reads as
// nothing, other content is decoded (a decoding error is thrown and the file
// left unchanged); a write encodes first, then replaces the whole content.
//
// FileStorage opens and locks the file for the length of one access and
// hands the body a handler; open and lock errors (LockedFile::Error,
// LockedFile::LockingError) are thrown before the body runs, the body's own
// errors pass through, and the lock is released however the access ends.
// A body must not open the same file again: it would wait for itself.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Tinglet/LockedFile.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace tinglet {

template <class T>
struct MutexFileHandler {
    std::function<std::optional<T>()> read;
    std::function<void(const T&)> write;
    /// The locked file under the handlers when the storage is a file (null
    /// otherwise), for callers that change the content in place.
    LockedFile* file = nullptr;

    /// Handlers over a locked file, with a default decoder and encoder.
    static MutexFileHandler over(LockedFile& file) {
        auto decoder = std::make_shared<platform::JSONDecoder>();
        auto encoder = std::make_shared<platform::JSONEncoder>();
        return MutexFileHandler{
            [&file, decoder]() -> std::optional<T> {
                platform::Data data = file.readData();
                if (data.size() == 0) return std::nullopt;
                return decoder->template decode<T>(data);
            },
            [&file, encoder](const T& value) {
                platform::Data data = encoder->encode(value);
                file.write(data);
            },
            &file,
        };
    }
};

template <class T>
struct FileStorage {
    using Body = std::function<std::any(MutexFileHandler<T>&)>;
    std::function<std::any(bool blocking, const Body& body)> _withExclusiveAccess;

    template <class F>
    auto withExclusiveAccess(bool blocking, F&& body) const -> std::invoke_result_t<F&, MutexFileHandler<T>&> {
        using R = std::invoke_result_t<F&, MutexFileHandler<T>&>;
        if constexpr (std::is_void_v<R>) {
            _withExclusiveAccess(blocking, [&](MutexFileHandler<T>& handler) -> std::any {
                body(handler);
                return {};
            });
        } else {
            std::any result = _withExclusiveAccess(
                blocking, [&](MutexFileHandler<T>& handler) -> std::any { return std::any(body(handler)); });
            return std::any_cast<R>(std::move(result));
        }
    }

    /// The live storage of one file path: every access opens and locks anew.
    static FileStorage live(std::string path) {
        return FileStorage{[path = std::move(path)](bool blocking, const Body& body) -> std::any {
            LockedFile file(path, blocking);
            auto handler = MutexFileHandler<T>::over(file);
            return body(handler);
        }};
    }

    /// A storage that keeps nothing: reads give nothing, writes are dropped.
    static FileStorage nothing() {
        return FileStorage{[](bool, const Body& body) -> std::any {
            MutexFileHandler<T> handler{[]() -> std::optional<T> { return std::nullopt; }, [](const T&) {}};
            return body(handler);
        }};
    }
};

}  // namespace tinglet
