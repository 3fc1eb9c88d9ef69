#include "platform/foundation/KeptPermission.hpp"

#include <fstream>
#include "platform/foundation/NlohmannJSON.hpp"
#include <system_error>

#include "platform/core/Console.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/AtomicFile.hpp"

namespace platform {

std::filesystem::path keptPermissionFile(std::string_view kind) {
    const auto root = worldPaths().containerRoot;
    if (root.empty()) return {};
    return root / "Library" / std::string(kind) / "authorization.json";
}

std::optional<std::string> readKeptPermission(const std::filesystem::path& file, std::string_view log) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const auto root = nlohmann::json::parse(in, nullptr, false);
    const auto it = root.is_object() ? root.find("authorization") : root.end();
    if (root.is_object() && it != root.end() && it->is_string()) return it->get<std::string>();
    console::log(console::Level::error, "the kept authorisation is unreadable; not determined", log);
    return std::nullopt;
}

void keepPermission(const std::filesystem::path& file, std::string_view name, std::string_view log) {
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (auto error = writeFileAtomically(file, nlohmann::json{{"authorization", name}}.dump()); error) {
        console::log(console::Level::error, "cannot keep the authorisation: " + error.message(), log);
    }
}

void forgetKeptPermission(std::string_view kind) {
    if (const auto file = keptPermissionFile(kind); !file.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

void reportUnknownKeptPermission(std::string_view name, std::string_view log) {
    console::log(console::Level::error, "the kept authorisation \"" + std::string(name) + "\" is unknown; not determined",
                 log);
}

}  // namespace platform
