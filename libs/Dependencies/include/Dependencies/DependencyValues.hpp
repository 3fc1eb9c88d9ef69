#pragma once
// The dependency container. A library's client type is the key of its entry:
//
//   struct MyClient {
//       using Value = MyClient;
//       static const MyClient& testValue();      // required
//       static const MyClient& previewValue();   // required
//       static MyClient liveValue();             // optional
//   };
//
//   auto client = dependencies::DependencyValues::current().get<MyClient>();
//   dependencies::DependencyValues::current().set<MyClient>(replacement);
//
// A key that was never set reads as the value of the current context: the
// test value in tests, the preview value in previews, the live value in a
// live run (reading a key without one in a live run is a wiring mistake and
// stops the process). Values set replace that until the test world resets
// the container. Thread-safe; values are copied out.
//
// Test values report their operations through the monitoring library's
// unimplemented report (tinglet::reportUnimplemented), the one hook tests
// install.
#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

namespace dependencies {

enum class DependencyContext { live, preview, test };

/// The context of the run: live unless a test or preview says otherwise
/// (reset with the test world).
DependencyContext currentContext();
void setCurrentContext(DependencyContext context);

namespace detail {
[[noreturn]] void noLiveValue(const std::type_info& key);
}  // namespace detail

template <class Key>
concept DependencyKey = requires {
    typename Key::Value;
    { Key::testValue() } -> std::convertible_to<typename Key::Value>;
    { Key::previewValue() } -> std::convertible_to<typename Key::Value>;
};

template <class Key>
concept HasLiveValue = requires {
    { Key::liveValue() } -> std::convertible_to<typename Key::Value>;
};

class DependencyValues {
public:
    /// The process-wide set (cleared by the test world's reset).
    static DependencyValues& current();

    template <DependencyKey Key>
    typename Key::Value get() const {
        {
            std::lock_guard lock(mutex_);
            if (auto it = values_.find(std::type_index(typeid(Key))); it != values_.end()) {
                return std::any_cast<typename Key::Value>(it->second);
            }
        }
        switch (currentContext()) {
            case DependencyContext::test: return Key::testValue();
            case DependencyContext::preview: return Key::previewValue();
            case DependencyContext::live: break;
        }
        if constexpr (HasLiveValue<Key>) {
            return Key::liveValue();
        } else {
            detail::noLiveValue(typeid(Key));
        }
    }

    /// Whether a value was set for the key (whatever the context would give).
    template <DependencyKey Key>
    bool contains() const {
        std::lock_guard lock(mutex_);
        return values_.contains(std::type_index(typeid(Key)));
    }

    template <DependencyKey Key>
    void set(typename Key::Value value) {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(std::type_index(typeid(Key)), std::any(std::move(value)));
    }

    /// Forgets every value set.
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::type_index, std::any> values_;
};

}  // namespace dependencies
