#include "host/AppBundle.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <set>

#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/URL.hpp"

namespace quorvo::host {
namespace {

std::string fileText(const std::filesystem::path& file) {
    // Read whole through the stream's buffer: a character at a time (an
    // istreambuf_iterator) cost more than the rest of the bundle's check.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return std::move(text).str();
}

// Makes `to` hold what `from` holds, but for the names in `skipped`: a file
// already the same is left as it is (the start of an existing data root
// rewrites nothing), another is replaced, and what `from` lacks goes.
void mirrorFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::set<std::filesystem::path>& skipped) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    std::vector<fs::path> gone;
    for (auto it = fs::recursive_directory_iterator(to, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto relative = it->path().lexically_relative(to);
        if (skipped.contains(relative)) continue;
        const auto source = fs::symlink_status(from / relative, ec);
        if (source.type() != it->symlink_status(ec).type()) {
            gone.push_back(it->path());
            if (it->is_directory(ec)) it.disable_recursion_pending();
        }
    }
    for (const auto& path : gone) fs::remove_all(path, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto relative = it->path().lexically_relative(from);
        if (skipped.contains(relative)) continue;
        const auto target = to / relative;
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (!fs::exists(target, ec) || fs::file_size(target, ec) != it->file_size(ec) ||
                   fileText(target) != fileText(it->path())) {
            // A copy takes its source's mode: the data root's files are the
            // user's alone, the bundle's too.
            if (fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec)) {
                fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
            }
        }
    }
}

// An app runs in the localisation of its bundle chosen for the device's
// languages, and its current locale speaks that language in the device's
// region: the app, in English only, on a phone set to German in Germany
// names countries and formats in "en_DE", as the phone gives it.
void speakTheBundlesLanguage() {
    const auto localization = platform::BundleStrings::preferredLocalization(*platform::Bundle::main());
    if (!localization || *localization == "Base") return;
    const platform::Locale device = platform::Locale::current(), chosen(*localization);
    const auto language = chosen.languageCode();
    if (!language || language == device.languageCode()) return;
    std::string identifier = *language;
    if (const auto script = chosen.scriptCode()) identifier += "_" + *script;
    if (const auto region = device.regionCode()) identifier += "_" + *region;
    platform::updateDeviceProfile([&](platform::DeviceProfile& p) { p.localeIdentifier = identifier; });
}

}  // namespace

// The backend is the app API's base URL in every developer mode. The bundle
// is made the same as the shipped one at each start.
bool prepareAppBundle(const std::filesystem::path& dataRoot, const std::filesystem::path& shipped,
                      const std::string& backend, const std::vector<std::string>& infoSettings) {
    const auto bundle = dataRoot / "Quorvo.app";
    std::error_code ec;
    if (!shipped.empty() && std::filesystem::is_directory(shipped, ec)) {
        mirrorFolder(shipped, bundle, {"Info.json"});
    } else {
        std::filesystem::remove_all(bundle, ec);
        std::filesystem::create_directories(bundle, ec);
    }
    auto info = nlohmann::json::object();
    if (std::ifstream file(shipped.empty() ? shipped : shipped / "Info.json"); file) {
        auto read = nlohmann::json::parse(file, nullptr, false);
        if (read.is_object()) info = std::move(read);
    }
    // The build's flags asked for on the command line (checked as KEY=JSON there).
    for (const auto& setting : infoSettings) {
        const auto equals = setting.find('=');
        info[setting.substr(0, equals)] = nlohmann::json::parse(setting.substr(equals + 1));
    }
    for (const char* key : {"API URL", "DEV API URL", "CHINESE API URL"}) info[key] = backend;
    // The support services the sandbox plays: the help centre and chat, and
    // the help-bot page (whose own pages are the backend's).
    info["ZendeskURL"] = backend;
    for (const char* key : {"ZendeskAppID", "ZendeskClientID", "ZendeskChatKey"}) {
        if (!info.contains(key)) info[key] = "quorvo-sandbox";
    }
    info["AdaBotURL"] = backend + "/helpbot/?lang=en";
    if (auto url = platform::URL::make(backend); url && url->host()) info["AdaBotDomain"] = *url->host();
    // The support site's legal pages, which the document viewer shows.
    info["Privacy Page URL"] = backend + "/privacy?app=app.quorvo.ios";
    info["Terms Page URL"] = backend + "/terms?app=app.quorvo.ios";
    const auto text = info.dump(2) + "\n";
    if (fileText(bundle / "Info.json") != text) {
        std::ofstream out(bundle / "Info.json", std::ios::trunc);
        out << text;
        if (!out) {
            std::cerr << "quorvo: cannot write the app's bundle in " << bundle.string() << "\n";
            return false;
        }
    }
    platform::Bundle::setMainBundlePath(bundle);
    speakTheBundlesLanguage();
    return true;
}

}  // namespace quorvo::host
