/*
 * Reads a container from JSON data whose "$class" is "PKCS7" and takes the version and bundle
 * fields from its receipt object. Data of another shape gives nullopt.
 */
#include "platform/system/PKCS7Container.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

namespace platform::system {
namespace {

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<PKCS7Container> PKCS7Container::fromData(std::span<const std::uint8_t> data) {
    nlohmann::json doc = platform::parseJSONDocument(data);
    if (!doc.is_object()) return std::nullopt;
    auto cls = doc.find("$class");
    if (cls == doc.end() || *cls != "PKCS7") return std::nullopt;
    auto receipt = doc.find("receipt");
    // A container without a receipt object is still a container, so the caller gets one with no
    // receipt info, which differs from the nullopt returned above. Inside a receipt, a missing or
    // non-string field becomes nullopt on its own.
    if (receipt == doc.end() || !receipt->is_object()) return PKCS7Container(std::nullopt);
    ReceiptInfo info;
    info.bundleIdentifier = textMember(*receipt, "bundle_id");
    info.applicationVersion = textMember(*receipt, "application_version");
    info.originalApplicationVersion = textMember(*receipt, "original_application_version");
    return PKCS7Container(std::move(info));
}

}  // namespace platform::system
