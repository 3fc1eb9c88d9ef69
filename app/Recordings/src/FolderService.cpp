/*
 * Sends the requests that read, create, rename and delete recording lists, and that change which
 * lists a call belongs to. Each public method supplies a path, a method, an optional JSON body and
 * a handler for the reply, and run() builds and sends the request. Replies that carry lists are
 * decoded; changes to a call are announced through the notification center with an updated copy of
 * the call. Every callback may be empty, and the caller's own call object is never modified.
 */
#include "QuorvoRecordings/FolderService.hpp"

#include "QuorvoRecordings/CategoriesResponse.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::recordings {
namespace {

// Only this exact status counts as success: a 201 or 204 reply is reported as a failure.
constexpr int statusOK = 200;

/// The one-member object as JSON text without options; nothing when it
/// cannot be serialised, or (with `asciiOnly`) when the text is not ASCII.
std::optional<std::string> jsonBody(std::string_view key, platform::JSONNode value, bool asciiOnly) {
    // For key "name" and value "Work" the text is {"name":"Work"}.
    std::string text;
    try {
        platform::JSONObject members;
        members.set(std::string(key), std::move(value));
        text = std::string(platform::JSONSerialization::data(platform::JSONNode::object(std::move(members))).view());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (asciiOnly) {
        // The bytes are read as unsigned because plain char may be signed, and 0xC3, the first
        // UTF-8 byte of "é", would then be negative and pass the test.
        for (unsigned char c : text) {
            if (c >= 0x80) return std::nullopt;
        }
    }
    return text;
}

// Reports a failure found on this side or a refused status; the timed-out flag is false, as real
// timeouts arrive through the request's onFailure.
void fail(const FolderServiceProtocol::FailureCallback& failure, long code, std::string_view message) {
    if (failure) failure(FolderService::makeError(code, std::string(message)), false);
}

/// Posts the changed copy of the call under each name, then runs `success`.
std::function<void(const platform::Data&)> announce(sdk::Call changed, std::vector<std::string_view> names,
                                                     FolderServiceProtocol::DoneCallback success) {
    // The copy is built before the request goes out but posted only from the returned handler,
    // which run() calls after a 200 reply, so a refused change is not announced.
    return [changed = std::move(changed), names = std::move(names), success = std::move(success)](
               const platform::Data&) {
        auto center = platform::NotificationCenter::defaultCenter();
        for (auto name : names) {
            // The whole call travels under this key, and updatedCall() reads it back with the same
            // type. RecordingsManager then replaces its stored calls of the same id.
            center->post(std::string(name), nullptr, {{std::string(updatedCallUserInfoKey), changed}});
        }
        // Success comes last, after the notifications have been posted.
        if (success) success();
    };
}

// Takes a copy of the failure callback because a 200 reply can still hold a body that does not
// decode, which run() cannot tell.
std::function<void(const platform::Data&)> decodeLists(FolderServiceProtocol::ListsCallback success,
                                                        FolderServiceProtocol::FailureCallback failure) {
    return [success = std::move(success), failure = std::move(failure)](const platform::Data& body) {
        std::vector<Category> lists;
        try {
            lists = CategoriesResponse::fromJSON(body.view()).categories;
        } catch (const std::exception&) {
            return fail(failure, 0, FolderService::undecodableMessage);
        }
        // The success callback is called outside the try block, so an exception it throws is not
        // mistaken for an unreadable reply.
        if (success) success(std::move(lists));
    };
}

// For requests whose 200 reply needs no reading: the body is ignored.
std::function<void(const platform::Data&)> done(FolderServiceProtocol::DoneCallback success) {
    return [success = std::move(success)](const platform::Data&) {
        if (success) success();
    };
}

}  // namespace

FolderService::FolderService(std::weak_ptr<sdk::SDKContext> root) : sdk::Service(std::move(root)) {}

platform::Error FolderService::makeError(long code, std::string message) {
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message)));
    return platform::Error(std::string(errorDomain), code, std::move(info));
}

// Common path of all requests. Problems found before sending are reported through failure with
// code 0 before this method returns. onOK must not be empty, since it is called unchecked, while
// cancelled and failure may be.
void FolderService::run(std::string path, sdk::Request::Method method, std::optional<std::string> body,
                        std::string_view failedMessage, std::function<void(const platform::Data&)> onOK,
                        CancelledCallback cancelled, FailureCallback failure) {
    auto url = apiURL(path);
    if (!url) return fail(failure, 0, unableToCreateURLMessage);
    auto components = platform::URLComponents::make(*url, true);
    auto requestURL = components ? components->url() : std::nullopt;
    if (!requestURL) return fail(failure, 0, unableToCreateURLComponentsMessage);

    auto request = sdk::Request::make(std::move(*requestURL), method);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = sdk::Request::APIVersion::v3;
    request->body = std::move(body);
    // failure is copied, not moved, because onFailure and the check after send() need it too.
    // failedMessage is a view, so its text must outlive the reply.
    request->onSuccess = [onOK = std::move(onOK), failure, failedMessage](int status, const platform::Data& reply) {
        // The HTTP status becomes the error code, so a 409 reaches the caller as code 409 with the
        // message of that operation.
        if (status != statusOK) return fail(failure, status, failedMessage);
        onOK(reply);
    };
    request->onCancelled = [cancelled = std::move(cancelled)] {
        if (cancelled) cancelled();
    };
    request->onFailure = [failure](const platform::Error& error, bool timedOut) {
        if (failure) failure(error, timedOut);
    };
    if (!send(request)) fail(failure, 0, unableToCreateURLMessage);
}

void FolderService::fetchLists(ListsCallback success, CancelledCallback cancelled, FailureCallback failure) {
    // failure is passed twice as a copy: the order in which arguments are evaluated is not fixed,
    // so moving it for run() could leave decodeLists with an empty callback.
    run(std::string(listsPath), sdk::Request::Method::Get, std::nullopt, fetchFailedMessage,
        decodeLists(std::move(success), failure), std::move(cancelled), failure);
}

// The reply is read in the same form as for fetchLists, so success receives lists, not just a
// confirmation.
void FolderService::createList(const std::string& name, ListsCallback success, CancelledCallback cancelled,
                               FailureCallback failure) {
    run(std::string(createPath), sdk::Request::Method::Post, jsonBody("name", platform::JSONNode(name), false),
        createFailedMessage, decodeLists(std::move(success), failure), std::move(cancelled), failure);
}

// The id goes into the path and the new name into the body. Names may hold any characters, as the
// ASCII check is off. No notification is posted, so a caller that shows the lists must update them
// itself.
void FolderService::editList(const std::string& listID, const std::string& name, DoneCallback success,
                             CancelledCallback cancelled, FailureCallback failure) {
    run(std::string(listPathPrefix) + pathSegment(listID), sdk::Request::Method::Put,
        jsonBody("name", platform::JSONNode(name), false), editFailedMessage, done(std::move(success)),
        std::move(cancelled), std::move(failure));
}

void FolderService::deleteList(const std::string& listID, DoneCallback success, CancelledCallback cancelled,
                               FailureCallback failure) {
    run(std::string(listPathPrefix) + pathSegment(listID), sdk::Request::Method::Delete, std::nullopt,
        deleteFailedMessage, done(std::move(success)), std::move(cancelled), std::move(failure));
}

void FolderService::addRecordingToList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                       CancelledCallback cancelled, FailureCallback failure) {
    // The copy shows the call as it will be: one in list A that is added to B is announced with A
    // and B.
    sdk::Call changed = call;
    changed.categories.push_back(sdk::CallCategory{listID});
    // The path is built from call, not from changed, which is moved within the same argument list.
    run(std::string(callPathPrefix) + pathSegment(call.id) + std::string(callListsSuffix) + pathSegment(listID),
        sdk::Request::Method::Put, std::nullopt, addFailedMessage,
        announce(std::move(changed), {callCategoriesChangedNotification, singleCategoryAddedNotification},
                 std::move(success)),
        std::move(cancelled), std::move(failure));
}

// Replaces the call's whole set of lists: one in A and B, given B and C, ends up in B and C. An
// empty listIDs takes it out of all lists, sending an empty array.
void FolderService::addRecordingToLists(const sdk::Call& call, const std::vector<std::string>& listIDs,
                                        DoneCallback success, CancelledCallback cancelled, FailureCallback failure) {
    sdk::Call changed = call;
    changed.categories.clear();
    std::vector<platform::JSONNode> ids;
    // One loop fills both the announced copy and the request body, so the two hold the same ids in
    // the same order.
    for (const auto& id : listIDs) {
        changed.categories.push_back(sdk::CallCategory{id});
        ids.emplace_back(id);
    }
    run(std::string(callPathPrefix) + pathSegment(call.id) + std::string(callListsSuffix), sdk::Request::Method::Put,
        jsonBody("categories", platform::JSONNode::array(std::move(ids)), true), addFailedMessage,
        announce(std::move(changed), {callCategoriesChangedNotification}, std::move(success)), std::move(cancelled),
        std::move(failure));
}

void FolderService::removeRecordingFromList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                            CancelledCallback cancelled, FailureCallback failure) {
    sdk::Call changed = call;
    // Removes every entry equal to this one, so repeated entries go together. If none is equal the
    // copy stays as it was, and the request is still sent.
    std::erase(changed.categories, sdk::CallCategory{listID});
    run(std::string(callPathPrefix) + pathSegment(call.id) + std::string(callListsSuffix) + pathSegment(listID),
        sdk::Request::Method::Delete, std::nullopt, removeFailedMessage,
        announce(std::move(changed), {callCategoriesChangedNotification}, std::move(success)), std::move(cancelled),
        std::move(failure));
}

}  // namespace quorvo::recordings
