/*
 * Wraps a parsed JSON object and reads or writes single fields of it on demand, so fields that no
 * setter touches come out of toJSON with the values they had. Outer text goes through parseObject,
 * which throws on anything but an object; after that the getters are lenient and treat a field of
 * the wrong kind like a missing one. Each content owns its JSON through a unique_ptr, so a copy
 * can be changed without touching its source.
 */
#include "Payload.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace qpns {

// Defined here so that the header needs only a forward declaration and its users do not include
// the JSON library.
struct NotificationContent::Storage {
    nlohmann::json object;
};

namespace {
// The caller's name for the text starts the error message, as in "notification request is not
// valid JSON". With exceptions off, a failed parse comes back as a discarded value, which is
// turned into a PayloadError here.
nlohmann::json parseObject(std::string_view text, const char* what) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // The parser ends the text at a NUL byte; one after the object is no
    // more JSON than any other byte there.
    if (value.is_discarded() || text.find('\0') != std::string_view::npos) {
        throw PayloadError(std::string(what) + " is not valid JSON");
    }
    if (!value.is_object()) throw PayloadError(std::string(what) + " is not a JSON object");
    return value;
}

// Missing, null and non-text fields all give the same empty string, so a caller cannot tell them
// from an empty text.
std::string textField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

NotificationContent::NotificationContent(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
NotificationContent::NotificationContent(const NotificationContent& other)
    : storage_(std::make_unique<Storage>(*other.storage_)) {}
NotificationContent& NotificationContent::operator=(const NotificationContent& other) {
    // Assigning to itself needs no new storage. A moved-from content has none, so it must not be
    // read or copied until it is assigned again.
    if (this != &other) storage_ = std::make_unique<Storage>(*other.storage_);
    return *this;
}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr needs the
// complete Storage to delete it.
NotificationContent::NotificationContent(NotificationContent&&) noexcept = default;
NotificationContent& NotificationContent::operator=(NotificationContent&&) noexcept = default;
NotificationContent::~NotificationContent() = default;

NotificationContent NotificationContent::fromJSON(std::string_view text) {
    return NotificationContent(std::make_unique<Storage>(Storage{parseObject(text, "notification content")}));
}

std::string NotificationContent::title() const { return textField(storage_->object, "title"); }
// Indexing with [] adds the field when it is missing and replaces a value of any kind; the other
// text setters work the same way.
void NotificationContent::setTitle(const std::string& title) { storage_->object["title"] = title; }
std::string NotificationContent::subtitle() const { return textField(storage_->object, "subtitle"); }
void NotificationContent::setSubtitle(const std::string& subtitle) { storage_->object["subtitle"] = subtitle; }
std::string NotificationContent::body() const { return textField(storage_->object, "body"); }
void NotificationContent::setBody(const std::string& body) { storage_->object["body"] = body; }
std::string NotificationContent::threadIdentifier() const { return textField(storage_->object, "threadIdentifier"); }
void NotificationContent::setThreadIdentifier(const std::string& thread) {
    storage_->object["threadIdentifier"] = thread;
}
std::string NotificationContent::categoryIdentifier() const {
    return textField(storage_->object, "categoryIdentifier");
}
void NotificationContent::setCategoryIdentifier(const std::string& category) {
    storage_->object["categoryIdentifier"] = category;
}

std::optional<long> NotificationContent::badge() const {
    auto it = storage_->object.find("badge");
    // Refuses a text such as "3" and a fraction such as 3.5.
    if (it == storage_->object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // The parser stores non-negative integers as unsigned. With a 64-bit long,
        // 9223372036854775808 fits that type but is one above the largest long, so it reads as
        // none instead of wrapping to a negative badge.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return std::nullopt;
        return static_cast<long>(value);
    }
    return it->get<long>();
}
void NotificationContent::setBadge(std::optional<long> badge) {
    if (badge) {
        storage_->object["badge"] = *badge;
    } else {
        storage_->object.erase("badge");
    }
}

std::optional<NotificationSound> NotificationContent::sound() const {
    auto it = storage_->object.find("sound");
    if (it == storage_->object.end() || !it->is_object()) return std::nullopt;
    const auto name = textField(*it, "name");
    // A sound needs a name. A critical flag or volume of the wrong kind only leaves its default,
    // false or 1.
    if (name.empty()) return std::nullopt;
    NotificationSound sound{name};
    if (auto critical = it->find("critical"); critical != it->end() && critical->is_boolean())
        sound.critical = critical->get<bool>();
    if (auto volume = it->find("volume"); volume != it->end() && volume->is_number())
        sound.volume = volume->get<double>();
    return sound;
}
void NotificationContent::setSound(const std::optional<NotificationSound>& sound) {
    if (sound) {
        // The list of name and value pairs becomes a JSON object that replaces the old one whole,
        // so further fields inside the former sound are gone.
        storage_->object["sound"] = {{"name", sound->name}, {"critical", sound->critical}, {"volume", sound->volume}};
    } else {
        // Erasing an absent key does nothing, so clearing twice is fine.
        storage_->object.erase("sound");
    }
}

std::optional<std::string> NotificationContent::eventType() const {
    auto info = storage_->object.find("userInfo");
    if (info == storage_->object.end() || !info->is_object()) return std::nullopt;
    auto type = info->find("event_type");
    if (type == info->end() || !type->is_string()) return std::nullopt;
    return type->get<std::string>();
}

// The library keeps object keys sorted, so the output order is alphabetical, not the order of
// arrival.
std::string NotificationContent::toJSON() const { return storage_->object.dump(); }

NotificationRequest NotificationRequest::fromJSON(std::string_view text) {
    nlohmann::json object = parseObject(text, "notification request");
    NotificationRequest request;
    request.identifier = textField(object, "identifier");
    auto content = object.find("content");
    if (content != object.end() && content->is_object())
        request.content = NotificationContent::fromJSON(content->dump());
    return request;
}

}  // namespace qpns
