#include "Payload.hpp"

#include <nlohmann/json.hpp>

namespace qpns {

struct NotificationContent::Storage {
    nlohmann::json object;
};

namespace {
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

std::string textField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

NotificationContent::NotificationContent(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
NotificationContent::NotificationContent(const NotificationContent& other)
    : storage_(std::make_unique<Storage>(*other.storage_)) {}
NotificationContent& NotificationContent::operator=(const NotificationContent& other) {
    if (this != &other) storage_ = std::make_unique<Storage>(*other.storage_);
    return *this;
}
NotificationContent::NotificationContent(NotificationContent&&) noexcept = default;
NotificationContent& NotificationContent::operator=(NotificationContent&&) noexcept = default;
NotificationContent::~NotificationContent() = default;

NotificationContent NotificationContent::fromJSON(std::string_view text) {
    return NotificationContent(std::make_unique<Storage>(Storage{parseObject(text, "notification content")}));
}

std::string NotificationContent::title() const { return textField(storage_->object, "title"); }
void NotificationContent::setTitle(const std::string& title) { storage_->object["title"] = title; }
std::string NotificationContent::body() const { return textField(storage_->object, "body"); }

std::optional<std::string> NotificationContent::eventType() const {
    auto info = storage_->object.find("userInfo");
    if (info == storage_->object.end() || !info->is_object()) return std::nullopt;
    auto type = info->find("event_type");
    if (type == info->end() || !type->is_string()) return std::nullopt;
    return type->get<std::string>();
}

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
