/*
 * Keeps one authorisation name per kind in a JSON file inside the container and reads it back. A
 * call to reread looks up the current path, remembers it, and answers "same" until the container
 * changes or forget is called. The write in keep goes to that remembered path, so it does nothing
 * before the first reread or after a forget.
 */
#include "platform/foundation/KeptPermission.hpp"

#include <filesystem>
#include <fstream>
#include "platform/foundation/NlohmannJSON.hpp"
#include <system_error>

#include "platform/core/Console.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/AtomicFile.hpp"

namespace platform {
namespace {

/// Library/KIND/authorization.json in the current container (empty without
/// a container).
std::filesystem::path keptFile(std::string_view kind) {
    const auto root = worldPaths().containerRoot;
    if (root.empty()) return {};
    return root / "Library" / std::string(kind) / "authorization.json";
}

}  // namespace

KeptAnswer::Found KeptAnswer::reread(std::string& name) {
    const auto file = keptFile(kind_);
    // The path is part of the test, so an answer read in one container is not reused after a
    // switch to another.
    if (read_ && file.native() == file_) return Found::same;
    read_ = true;
    file_ = file.native();
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return Found::unkept;
    std::ifstream in(file);
    nlohmann::json root;
    // A file that cannot be opened leaves root null, which is no object and therefore ends as
    // unreadable, not as unkept.
    if (in) root = platform::parseJSONDocument(in);
    const auto it = root.is_object() ? root.find("authorization") : root.end();
    if (root.is_object() && it != root.end() && it->is_string()) {
        name = it->get<std::string>();
        return Found::kept;
    }
    console::log(console::Level::error, "the kept authorisation is unreadable; not determined", kind_);
    return Found::unreadable;
}

void KeptAnswer::keep(std::string_view name) const {
    if (file_.empty()) return;
    const std::filesystem::path file(file_);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (auto error = writeFileAtomically(file, nlohmann::json{{"authorization", name}}.dump()); error) {
        console::log(console::Level::error, "cannot keep the authorisation: " + error.message(), kind_);
    }
}

void KeptAnswer::forget() {
    // The path is worked out afresh here, so the file goes even if reread never ran.
    if (const auto file = keptFile(kind_); !file.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    read_ = false;
    file_.clear();
}

void KeptAnswer::reportUnknown(std::string_view name) const {
    console::log(console::Level::error, "the kept authorisation \"" + std::string(name) + "\" is unknown; not determined",
                 kind_);
}

}  // namespace platform
