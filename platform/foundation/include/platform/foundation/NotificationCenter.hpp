#pragma once
// The notification centre: observers register for a name (or every name) and
// an object (or any object); a post delivers synchronously on the posting
// thread, in registration order, to the observers registered when the post
// began. Observers registered with an owner are held weakly and go away with
// their owner; block observers stay until their token is removed, as on the
// platform. `defaultCenter()` belongs to the current world: a reset gives a
// fresh centre.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Notification {
    using Name = std::string;
    using UserInfo = std::map<std::string, std::any, std::less<>>;

    Name name;
    /// The posting object's identity, or null.
    const void* object = nullptr;
    UserInfo userInfo;

    /// The user-info value under `key` when it holds a T.
    template <class T>
    const T* userInfoValue(std::string_view key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    class Registration;
    /// What `addObserver(forName:object:using:)` returns; pass it to
    /// `removeObserver` to end the observation.
    using ObserverToken = std::shared_ptr<Registration>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Registers `block` for `owner`, which the centre holds weakly: once the
    /// owner is gone the block is never called again. No name: every name;
    /// no object: any object.
    void addObserver(const std::shared_ptr<const void>& owner, std::optional<Notification::Name> name,
                     const void* object, Block block);
    /// A block observer that stays until its token is removed.
    ObserverToken addObserver(std::optional<Notification::Name> name, const void* object, Block block);

    void removeObserver(const ObserverToken& token);
    /// Removes every registration of `observer` (an owner's or a token's identity).
    void removeObserver(const void* observer);
    /// Removes the registrations of `observer` for this name and object (no
    /// name: every name; no object: any object).
    void removeObserver(const void* observer, std::optional<Notification::Name> name,
                        const void* object = nullptr);

    void post(Notification notification);
    void post(Notification::Name name, const void* object = nullptr,
              Notification::UserInfo userInfo = {});

    /// How many registrations are live (owners still alive, tokens not removed).
    std::size_t observerCount() const;

private:
    std::vector<std::shared_ptr<Registration>> snapshot();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform
