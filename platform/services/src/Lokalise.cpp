#include "platform/services/Lokalise.hpp"

#include <map>
#include <mutex>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct LokaliseState {
    std::optional<std::string> projectID;
    std::string token;
    Lokalise::LocalizationType type = Lokalise::LocalizationType::release;
    bool replaced = false;
    int checks = 0;
    BundleStrings::Table current;
    std::map<Lokalise::LocalizationType, BundleStrings::Table> published;
};

std::mutex& lokaliseMutex() {
    static std::mutex m;
    return m;
}

LokaliseState& lokaliseState() {
    static LokaliseState s = [] {
        registerResetHook("platform.services.Lokalise", [] {
            std::lock_guard lock(lokaliseMutex());
            lokaliseState() = LokaliseState{};
        });
        return LokaliseState{};
    }();
    return s;
}

void lokaliseLog(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("Lokalise", std::move(method), std::move(arguments));
}

}  // namespace

Lokalise& Lokalise::shared() {
    static Lokalise instance;
    return instance;
}

void Lokalise::setProjectID(const std::string& projectID, const std::string& token) {
    lokaliseLog("setProjectID", {SDKCallLog::describe(PropertyList(projectID)), SDKCallLog::secret(token)});
    std::lock_guard lock(lokaliseMutex());
    lokaliseState().projectID = projectID;
    lokaliseState().token = token;
}

void Lokalise::swizzleMainBundle() {
    lokaliseLog("swizzleMainBundle");
    {
        std::lock_guard lock(lokaliseMutex());
        lokaliseState().replaced = true;
    }
    BundleStrings::setMainBundleReplacement([](std::string_view key, std::string_view table) -> std::optional<std::string> {
        if (table != "Localizable") return std::nullopt;
        std::lock_guard lock(lokaliseMutex());
        if (!lokaliseState().replaced) return std::nullopt;
        const auto& texts = lokaliseState().current;
        if (auto it = texts.find(key); it != texts.end()) return it->second;
        return std::nullopt;
    });
}

void Lokalise::setLocalizationType(LocalizationType type) {
    lokaliseLog("setLocalizationType", {std::to_string(static_cast<int>(type))});
    std::lock_guard lock(lokaliseMutex());
    lokaliseState().type = type;
}

Lokalise::LocalizationType Lokalise::localizationType() const {
    std::lock_guard lock(lokaliseMutex());
    return lokaliseState().type;
}

void Lokalise::checkForUpdates(std::function<void(bool, std::optional<Error>)> completion) {
    lokaliseLog("checkForUpdates");
    bool updated = false;
    std::optional<Error> error;
    {
        std::lock_guard lock(lokaliseMutex());
        auto& s = lokaliseState();
        ++s.checks;
        if (!s.projectID || s.token.empty()) {
            error = Error(std::string(errorDomain), errorNotConfigured,
                          {{std::string(NSLocalizedDescriptionKey),
                            JSONNode("The project identifier and SDK token are not set")}});
        } else if (auto it = s.published.find(s.type); it != s.published.end() && it->second != s.current) {
            s.current = it->second;
            updated = true;
        }
    }
    if (!completion) return;
    DispatchQueue::global().async(
        [completion = std::move(completion), updated, error = std::move(error)] { completion(updated, error); });
}

std::optional<std::string> Lokalise::projectID() const {
    std::lock_guard lock(lokaliseMutex());
    return lokaliseState().projectID;
}

bool Lokalise::hasToken() const {
    std::lock_guard lock(lokaliseMutex());
    return !lokaliseState().token.empty();
}

bool Lokalise::isMainBundleReplaced() const {
    std::lock_guard lock(lokaliseMutex());
    return lokaliseState().replaced;
}

int Lokalise::updateChecks() const {
    std::lock_guard lock(lokaliseMutex());
    return lokaliseState().checks;
}

BundleStrings::Table Lokalise::currentTexts() const {
    std::lock_guard lock(lokaliseMutex());
    return lokaliseState().current;
}

void Lokalise::publish(LocalizationType type, BundleStrings::Table texts) {
    std::lock_guard lock(lokaliseMutex());
    lokaliseState().published[type] = std::move(texts);
}

}  // namespace platform::services
