#pragma once
// Notification requests and contents as the extension receives and hands
// them back: JSON objects whose every field is kept as it arrived, each of
// the fields a notification shows readable and changeable (the service
// changes only the title).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qpns {

/// A request or content that is not the JSON the extension expects.
class PayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A notification's sound: its name ("default" is the system's), and for a
/// critical alert the flag and its volume (0 to 1).
struct NotificationSound {
    std::string name;
    bool critical = false;
    double volume = 1;
    friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

/// A notification's content: title, subtitle, body, sound, badge, thread
/// and category ("threadIdentifier", "categoryIdentifier"), attachments and
/// user information ("userInfo"). A text of another kind reads as empty.
class NotificationContent {
public:
    /// Throws PayloadError when the text is not a JSON object.
    static NotificationContent fromJSON(std::string_view text);

    NotificationContent(const NotificationContent& other);
    NotificationContent& operator=(const NotificationContent& other);
    NotificationContent(NotificationContent&&) noexcept;
    NotificationContent& operator=(NotificationContent&&) noexcept;
    ~NotificationContent();

    std::string title() const;
    void setTitle(const std::string& title);
    std::string subtitle() const;
    void setSubtitle(const std::string& subtitle);
    std::string body() const;
    void setBody(const std::string& body);
    /// The app icon's badge it sets (0 clears it); none leaves it.
    std::optional<long> badge() const;
    void setBadge(std::optional<long> badge);
    std::optional<NotificationSound> sound() const;
    void setSound(const std::optional<NotificationSound>& sound);
    std::string threadIdentifier() const;
    void setThreadIdentifier(const std::string& thread);
    std::string categoryIdentifier() const;
    void setCategoryIdentifier(const std::string& category);
    /// The user information's "event_type" when it is a text; none when the
    /// user information, the key or a text value is missing.
    std::optional<std::string> eventType() const;
    /// The content as a JSON object (compact).
    std::string toJSON() const;

private:
    struct Storage;
    explicit NotificationContent(std::unique_ptr<Storage> storage);
    std::unique_ptr<Storage> storage_;
};

/// One notification request: its identifier and its content. The content is
/// absent when the request's "content" is not an object, so no mutable copy
/// of it can be made.
struct NotificationRequest {
    std::string identifier;
    std::optional<NotificationContent> content;

    /// Throws PayloadError when the text is not a JSON object.
    static NotificationRequest fromJSON(std::string_view text);
};

}  // namespace qpns
