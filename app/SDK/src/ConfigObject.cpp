/*
 * Holds the banner settings and converts them to two stored forms. The NSCoder pair writes and
 * reads a flat archive with keys such as "banner.click_url", while the Encoder pair nests a
 * "banner" object with keys such as "clickURL". The class must be registered with the unarchiver
 * before an archive is read, which happens at load and again on demand.
 */
#include "QuorvoSDK/ConfigObject.hpp"

#include <mutex>

#include "ArchiveFields.hpp"
#include "QuorvoSDK/ModelDescription.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {
namespace {

// The comma expression runs the registration and then yields true; the constant exists only to
// make that happen during static initialisation.
const bool configRegisteredAtLoad = (ConfigObject::registerArchiveClass(), true);

}  // namespace

void ConfigObject::registerArchiveClass() {
    // Registration is requested from more than one place, and the flag lets just the first request
    // through, even across threads.
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<ConfigObject>(); });
}

void ConfigObject::Banner::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    // Unset fields leave no key behind, which decode accepts because it treats all four as
    // optional.
    c.encodeIfPresent("clickURL", clickURL);
    c.encodeIfPresent("identifier", identifier);
    c.encodeIfPresent("imageURL", imageURL);
    c.encodeIfPresent("text", text);
}

ConfigObject::Banner ConfigObject::Banner::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<std::string>("clickURL"), c.decodeIfPresent<std::string>("identifier"),
            c.decodeIfPresent<std::string>("imageURL"), c.decodeIfPresent<std::string>("text")};
}

// These keys must match the ones in init exactly. Renaming one also makes init miss that value in
// archives already stored.
void ConfigObject::encode(platform::NSCoder& coder) const {
    coder.encode(archive::value(banner.clickURL), "banner.click_url");
    coder.encode(archive::value(banner.identifier), "banner.identifier");
    coder.encode(archive::value(banner.imageURL), "banner.image_url");
    coder.encode(archive::value(banner.text), "banner.text");
}

std::shared_ptr<ConfigObject> ConfigObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<ConfigObject>();
    object->banner.clickURL = archive::text(coder, "banner.click_url");
    object->banner.identifier = archive::text(coder, "banner.identifier");
    object->banner.imageURL = archive::text(coder, "banner.image_url");
    object->banner.text = archive::text(coder, "banner.text");
    return object;
}

void ConfigObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("banner", banner);
}

ConfigObject ConfigObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    ConfigObject object;
    // The "banner" key is required although its contents are not: {"banner": {}} gives a banner
    // with four unset fields, while {} throws.
    object.banner = c.decode<Banner>("banner");
    return object;
}

std::string ConfigObject::description() const {
    const auto& b = banner;
    std::string printed = "Banner(clickURL: " + ModelDescription::optionalText(b.clickURL) +
                          ", identifier: " + ModelDescription::optionalText(b.identifier) +
                          ", imageURL: " + ModelDescription::optionalText(b.imageURL) +
                          ", text: " + ModelDescription::optionalText(b.text) + ")";
    return ModelDescription("QuorvoSDK.ConfigObject").rawField("banner", std::move(printed)).text();
}

}  // namespace quorvo::sdk
