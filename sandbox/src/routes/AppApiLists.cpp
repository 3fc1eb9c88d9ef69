// The user's lists of recordings ("categories") on the app API: read,
// create, rename and delete a list, and put a call into lists or take it out
// of one.
//
//   GET    /v3/category/                       {"categories":[{"id","name"}...]} in creation order
//   POST   /v3/category        {"name":..}     the same reply, with the new list last
//   PUT    /v3/category/<list> {"name":..}     {}
//   DELETE /v3/category/<list>                 {} (the list leaves every call that held it)
//   PUT    /v3/call/<call>/category/<list>     {} (a list the call holds stays once)
//   PUT    /v3/call/<call>/category/ {"categories":[list ids]}   {} (the call's whole set, in that order)
//   DELETE /v3/call/<call>/category/<list>     {} (also when the call did not hold it)
//
// Every endpoint checks the session token ("token"). A list or call of
// another user is answered 404 like an unknown one; a body that is not the
// object described, a name that is empty, longer than 100 characters (code
// points), holding a control character (NUL included) or not text, or list
// ids that are not texts are answered 400.

#include "platform/foundation/NlohmannJSON.hpp"

#include <algorithm>
#include <set>

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr std::size_t maxNameLength = 100;
constexpr std::size_t maxListsPerCall = 100;

void migrateAppApiLists(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_categories ("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, user_id INTEGER NOT NULL,"
        " name TEXT NOT NULL)");
    if (!sandbox.options().seedDemoData) return;
    auto user = userWithPhoneNumber(sandbox, std::string(demoPhoneNumber));
    if (!user) return;
    // The lists the demo calls refer to.
    for (const auto& [id, name] : {std::pair{"list-work", "Work"}, std::pair{"list-family", "Family"}}) {
        db.execute("INSERT OR IGNORE INTO app_categories (id, user_id, name) VALUES (?, ?, ?)",
                   {std::string(id), *user, std::string(name)});
    }
}

nlohmann::json listsOf(Sandbox& sandbox, std::int64_t userId) {
    nlohmann::json lists = nlohmann::json::array();
    for (const auto& row :
         sandbox.database().query("SELECT id, name FROM app_categories WHERE user_id = ? ORDER BY seq", {userId})) {
        lists.push_back({{"id", Database::text(row[0])}, {"name", Database::text(row[1])}});
    }
    return nlohmann::json{{"categories", std::move(lists)}};
}

bool ownsList(Sandbox& sandbox, const Caller& caller, const std::string& listID) {
    return sandbox.database()
        .queryOne("SELECT 1 FROM app_categories WHERE id = ? AND user_id = ?", {listID, caller.userId})
        .has_value();
}

bool ownsCallAppApiLists(Sandbox& sandbox, const Caller& caller, const std::string& callID) {
    return sandbox.database()
        .queryOne("SELECT 1 FROM app_calls WHERE id = ? AND user_id = ?", {callID, caller.userId})
        .has_value();
}

/// The "name" of the body, or the refusal.
std::variant<std::string, Response> nameIn(const Request& request) {
    auto body = jsonObject(request.body);
    if (!body || !body->contains("name") || !(*body)["name"].is_string()) {
        return errorReply(400, invalidRequestCode, "A name is required");
    }
    auto name = (*body)["name"].get<std::string>();
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) {
        return errorReply(400, invalidRequestCode, "A name is required");
    }
    // Characters (code points), not bytes: the parsed text is valid UTF-8,
    // and every byte but a continuation byte begins a code point.
    const auto characters = std::count_if(name.begin(), name.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    });
    if (static_cast<std::size_t>(characters) > maxNameLength)
        return errorReply(400, invalidRequestCode, "The name is too long");
    if (holdsControlCharacter(name)) return errorReply(400, invalidRequestCode, "The name holds a control character");
    return name;
}

Response readLists(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox,
                      [&](const Caller& caller) { return Response::json(200, listsOf(sandbox, caller.userId).dump()); });
}

Response createList(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto name = nameIn(request);
        if (auto* refused = std::get_if<Response>(&name)) return std::move(*refused);
        sandbox.database().execute("INSERT INTO app_categories (id, user_id, name) VALUES (?, ?, ?)",
                                   {"list-" + randomHex(8), caller.userId, std::get<std::string>(name)});
        return Response::json(200, listsOf(sandbox, caller.userId).dump());
    });
}

Response renameList(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& id = request.pathParameters.at("list");
        if (!ownsList(sandbox, caller, id)) return errorReply(404, notFoundCode, "List not found");
        auto name = nameIn(request);
        if (auto* refused = std::get_if<Response>(&name)) return std::move(*refused);
        sandbox.database().execute("UPDATE app_categories SET name = ? WHERE id = ?", {std::get<std::string>(name), id});
        return Response::json(200, "{}");
    });
}

/// Rewrites the call's lists as `lists`, in that order.
void storeCallLists(Sandbox& sandbox, const std::string& callID, const std::vector<std::string>& lists) {
    auto& db = sandbox.database();
    db.transaction([&] {
        db.execute("DELETE FROM app_call_categories WHERE call_id = ?", {callID});
        for (std::size_t i = 0; i < lists.size(); ++i) {
            db.execute("INSERT INTO app_call_categories (call_id, position, category_id) VALUES (?, ?, ?)",
                       {callID, static_cast<std::int64_t>(i), lists[i]});
        }
    });
}

std::vector<std::string> callLists(Sandbox& sandbox, const std::string& callID) {
    std::vector<std::string> lists;
    for (const auto& row : sandbox.database().query(
             "SELECT category_id FROM app_call_categories WHERE call_id = ? ORDER BY position", {callID})) {
        lists.push_back(Database::text(row[0]));
    }
    return lists;
}

Response deleteList(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& id = request.pathParameters.at("list");
        if (!ownsList(sandbox, caller, id)) return errorReply(404, notFoundCode, "List not found");
        auto& db = sandbox.database();
        db.transaction([&] {
            for (const auto& row : db.query(
                     "SELECT DISTINCT k.call_id FROM app_call_categories k JOIN app_calls c ON c.id = k.call_id"
                     " WHERE k.category_id = ? AND c.user_id = ?",
                     {id, caller.userId})) {
                const auto callID = Database::text(row[0]);
                auto lists = callLists(sandbox, callID);
                std::erase(lists, id);
                storeCallLists(sandbox, callID, lists);
            }
            db.execute("DELETE FROM app_categories WHERE id = ?", {id});
        });
        return Response::json(200, "{}");
    });
}

/// Runs `change` with the call and list of the path once both are the
/// caller's; 404 otherwise.
template <class F>
Response withCallAndList(const Request& request, Sandbox& sandbox, F&& change) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& callID = request.pathParameters.at("id");
        const auto& listID = request.pathParameters.at("list");
        if (!ownsCallAppApiLists(sandbox, caller, callID)) return errorReply(404, notFoundCode, "Call not found");
        if (!ownsList(sandbox, caller, listID)) return errorReply(404, notFoundCode, "List not found");
        return change(callID, listID);
    });
}

Response addToList(const Request& request, Sandbox& sandbox) {
    return withCallAndList(request, sandbox, [&](const std::string& callID, const std::string& listID) {
        auto lists = callLists(sandbox, callID);
        if (std::find(lists.begin(), lists.end(), listID) == lists.end()) {
            lists.push_back(listID);
            storeCallLists(sandbox, callID, lists);
        }
        return Response::json(200, "{}");
    });
}

Response removeFromList(const Request& request, Sandbox& sandbox) {
    return withCallAndList(request, sandbox, [&](const std::string& callID, const std::string& listID) {
        auto lists = callLists(sandbox, callID);
        if (std::erase(lists, listID) > 0) storeCallLists(sandbox, callID, lists);
        return Response::json(200, "{}");
    });
}

Response setLists(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& callID = request.pathParameters.at("id");
        if (!ownsCallAppApiLists(sandbox, caller, callID)) return errorReply(404, notFoundCode, "Call not found");
        auto body = jsonObject(request.body);
        if (!body || !body->contains("categories") || !(*body)["categories"].is_array() ||
            (*body)["categories"].size() > maxListsPerCall) {
            return errorReply(400, invalidRequestCode, "A list of categories is required");
        }
        std::vector<std::string> lists;
        for (const auto& id : (*body)["categories"]) {
            if (!id.is_string()) return errorReply(400, invalidRequestCode, "A category id must be a text");
            const auto text = id.get<std::string>();
            if (!ownsList(sandbox, caller, text)) return errorReply(404, notFoundCode, "List not found");
            // The set of lists: each once, in the order first given.
            if (std::find(lists.begin(), lists.end(), text) == lists.end()) lists.push_back(text);
        }
        storeCallLists(sandbox, callID, lists);
        return Response::json(200, "{}");
    });
}

void installAppApiLists(Router& router) {
    router.add("GET", "/v3/category", readLists);
    router.add("POST", "/v3/category", createList);
    router.add("PUT", "/v3/category/{list}", renameList);
    router.add("DELETE", "/v3/category/{list}", deleteList);
    router.add("PUT", "/v3/call/{id}/category/{list}", addToList);
    router.add("PUT", "/v3/call/{id}/category", setLists);
    router.add("DELETE", "/v3/call/{id}/category/{list}", removeFromList);
}

QUORVO_SANDBOX_ROUTES("appapi.lists", migrateAppApiLists, installAppApiLists);

}  // namespace
}  // namespace quorvo::sandbox::appapi
