// The account settings of the app API: the beep tones, which the backend
// calls "warning_tone" and sends as the text "1" (on) or "0" (off).
//
// They are changed through the legacy command "post_account_settings" of
// "/api/" (session checked by its "activation_token"), whose query item
// "settings[warning_tone]" must be "0" or "1"; the reply carries the value
// now stored: {"status":"pass","settings":{"warning_tone":"1"}}. They are
// read as part of the account reply of "/v3/account", under
// "values" -> "account_settings", which `accountSettingsValues` builds.
// A user without a stored choice has the beep tones on.
#include "platform/foundation/NlohmannJSON.hpp"

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {

/// {"account_settings": {"warning_tone": "0" | "1"}} for the user.

namespace {

constexpr std::string_view defaultWarningTone = "1";
constexpr std::string_view warningToneItem = "settings[warning_tone]";
constexpr int invalidSettingCode = 2;

void migrateAppApiSettings(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_account_settings ("
        " user_id INTEGER PRIMARY KEY REFERENCES app_users(id) ON DELETE CASCADE,"
        " warning_tone TEXT NOT NULL CHECK (warning_tone IN ('0', '1')))");
    if (!sandbox.options().seedDemoData) return;
    if (auto demo = userWithPhoneNumber(sandbox, std::string(demoPhoneNumber))) {
        db.execute("INSERT OR IGNORE INTO app_account_settings (user_id, warning_tone) VALUES (?, ?)",
                   {*demo, std::string(defaultWarningTone)});
    }
}

Response postAccountSettings(const Request& request, Sandbox& sandbox, const std::optional<Caller>& caller) {
    const auto value = request.queryValue(std::string(warningToneItem));
    if (!value) return legacyFail(invalidSettingCode, "No settings to change");
    if (*value != "0" && *value != "1") return legacyFail(invalidSettingCode, "warning_tone must be 0 or 1");
    sandbox.database().execute("INSERT OR REPLACE INTO app_account_settings (user_id, warning_tone) VALUES (?, ?)",
                               {caller->userId, *value});
    return legacyPass({{"settings", accountSettingsValues(sandbox, caller->userId)["account_settings"]}});
}

const bool registeredAppApiSettings = registerLegacyCommand("post_account_settings", LegacyCommand{true, postAccountSettings});

QUORVO_SANDBOX_ROUTES("appapi.settings", migrateAppApiSettings, nullptr);

}  // namespace

namespace {

std::string storedWarningTone(Sandbox& sandbox, std::int64_t userId) {
    auto row = sandbox.database().queryOne("SELECT warning_tone FROM app_account_settings WHERE user_id = ?",
                                           {userId});
    return row ? Database::text((*row)[0]) : std::string(defaultWarningTone);
}

}  // namespace

nlohmann::json accountSettingsValues(Sandbox& sandbox, std::int64_t userId) {
    return {{"account_settings", {{"warning_tone", storedWarningTone(sandbox, userId)}}}};
}

bool beepTonesOn(Sandbox& sandbox, std::int64_t userId) { return storedWarningTone(sandbox, userId) != "0"; }

}  // namespace quorvo::sandbox::appapi
