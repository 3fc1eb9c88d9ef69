/*
 * Serves replacement texts for the main bundle from a table held in memory. Texts are published
 * per localization type but stay out of sight until checkForUpdates copies the table of the
 * selected type into the current one. Once swizzleMainBundle has installed its lookup, string
 * requests are answered from that current table. All of this lives in one shared state record, so
 * the singleton object itself carries no data here.
 */
#include "platform/services/Lokalise.hpp"

#include <map>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResettableState.hpp"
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

ResettableState<LokaliseState>& lokaliseState() {
    static ResettableState<LokaliseState> s("platform.services.Lokalise");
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
    lokaliseState().with([&](LokaliseState& s) {
        s.projectID = projectID;
        s.token = token;
    });
}

void Lokalise::swizzleMainBundle() {
    lokaliseLog("swizzleMainBundle");
    lokaliseState().with([](LokaliseState& s) { s.replaced = true; });
    BundleStrings::setMainBundleReplacement([](std::string_view key, std::string_view table) -> std::optional<std::string> {
        // Only this table is replaced; a request for another one gets no answer from here.
        if (table != "Localizable") return std::nullopt;
        return lokaliseState().with([&](const LokaliseState& s) -> std::optional<std::string> {
            // Read on every lookup because the installed function outlives a change of state:
            // while the flag is false it finds nothing.
            if (!s.replaced) return std::nullopt;
            if (auto it = s.current.find(key); it != s.current.end()) return it->second;
            return std::nullopt;
        });
    });
}

void Lokalise::setLocalizationType(LocalizationType type) {
    lokaliseLog("setLocalizationType", {std::to_string(static_cast<int>(type))});
    // The current texts stay as they were until the next checkForUpdates picks up the new type.
    lokaliseState().with([&](LokaliseState& s) { s.type = type; });
}

Lokalise::LocalizationType Lokalise::localizationType() const {
    return lokaliseState().read(&LokaliseState::type);
}

void Lokalise::checkForUpdates(std::function<void(bool, std::optional<Error>)> completion) {
    lokaliseLog("checkForUpdates");
    bool updated = false;
    std::optional<Error> error;
    lokaliseState().with([&](LokaliseState& s) {
        ++s.checks;
        // Both the project and a non-empty token are needed. Otherwise the check is still counted,
        // but the texts stay untouched and the completion gets false with an error.
        if (!s.projectID || s.token.empty()) {
            error = Error(std::string(errorDomain), errorNotConfigured,
                          {{std::string(NSLocalizedDescriptionKey),
                            JSONNode("The project identifier and SDK token are not set")}});
        } else if (auto it = s.published.find(s.type); it != s.published.end() && it->second != s.current) {
            // Reached only when the published table differs from the current one. Publishing the
            // same texts again therefore reports false without an error, as does a type with
            // nothing published.
            s.current = it->second;
            updated = true;
        }
    });
    // The update has been applied by now, so a caller without a completion still gets the new
    // texts.
    if (!completion) return;
    DispatchQueue::global().async(
        [completion = std::move(completion), updated, error = std::move(error)] { completion(updated, error); });
}

std::optional<std::string> Lokalise::projectID() const {
    return lokaliseState().read(&LokaliseState::projectID);
}

bool Lokalise::hasToken() const {
    return lokaliseState().with([](const LokaliseState& s) { return !s.token.empty(); });
}

bool Lokalise::isMainBundleReplaced() const {
    return lokaliseState().read(&LokaliseState::replaced);
}

int Lokalise::updateChecks() const {
    return lokaliseState().read(&LokaliseState::checks);
}

BundleStrings::Table Lokalise::currentTexts() const {
    return lokaliseState().read(&LokaliseState::current);
}

void Lokalise::publish(LocalizationType type, BundleStrings::Table texts) {
    // Replaces the whole table for that type; keys missing from the new one are not carried over.
    lokaliseState().with([&](LokaliseState& s) { s.published[type] = std::move(texts); });
}

}  // namespace platform::services
