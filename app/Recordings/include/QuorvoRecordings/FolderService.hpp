#pragma once
// The client of the app API's lists endpoints: read the user's lists,
// create, rename and delete one, and put a call into lists or take it out of
// one. Stateless apart from its weak `sdk` root; every operation builds one
// v3 request (session required and included) and hands it to the root's
// request manager.
//
//   operation                verb    path                                  body
//   fetchLists               GET     /v3/category/                         -
//   createList               POST    /v3/category                          {"name": ..}  (UTF-8)
//   editList                 PUT     /v3/category/<list>                   {"name": ..}  (UTF-8)
//   deleteList               DELETE  /v3/category/<list>                   -
//   addRecordingToList       PUT     /v3/call/<call>/category/<list>       -
//   addRecordingToLists      PUT     /v3/call/<call>/category/             {"categories": [ids]} (ASCII;
//                                                                          not ASCII: sent without body)
//   removeRecordingFromList  DELETE  /v3/call/<call>/category/<list>       -
//
// Identifiers go into the path as one percent-escaped segment each, so an id
// holding "/", "?", ".." or spaces cannot reach another path.
//
// Each operation ends in exactly one of its callbacks, on the main queue
// (before it returns when no request can be made): success; cancelled (the
// request manager cancelled: consent needed, session ended, or a reply of
// a session that is no longer current); failure with an error and the
// time-out flag. Only status 200 succeeds; any other status fails with the
// operation's message and the status as code, whatever the body. Errors
// made here have the domain "FolderService" (code 0 for local failures).
//
// After a 200 to a membership change the service posts the changed copy of
// the call (the caller's call is never changed) as "updatedCall":
// "callCategoriesChanged" for all three, then "singleCategoryAdded" for
// addRecordingToList; then success runs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoRecordings/Category.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::recordings {

class FolderServiceProtocol {
public:
    using ListsCallback = std::function<void(std::vector<Category>)>;
    using DoneCallback = std::function<void()>;
    using CancelledCallback = sdk::Request::CancelledCallback;
    using FailureCallback = sdk::Request::FailureCallback;

    virtual ~FolderServiceProtocol() = default;

    virtual void fetchLists(ListsCallback success, CancelledCallback cancelled, FailureCallback failure) = 0;
    virtual void createList(const std::string& name, ListsCallback success, CancelledCallback cancelled,
                            FailureCallback failure) = 0;
    virtual void editList(const std::string& listID, const std::string& name, DoneCallback success,
                          CancelledCallback cancelled, FailureCallback failure) = 0;
    virtual void deleteList(const std::string& listID, DoneCallback success, CancelledCallback cancelled,
                            FailureCallback failure) = 0;
    virtual void addRecordingToList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                    CancelledCallback cancelled, FailureCallback failure) = 0;
    virtual void addRecordingToLists(const sdk::Call& call, const std::vector<std::string>& listIDs,
                                     DoneCallback success, CancelledCallback cancelled, FailureCallback failure) = 0;
    virtual void removeRecordingFromList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                         CancelledCallback cancelled, FailureCallback failure) = 0;
};

class FolderService final : public FolderServiceProtocol, public sdk::Service {
public:
    static constexpr std::string_view errorDomain = "FolderService";

    static constexpr std::string_view listsPath = "/v3/category/";
    static constexpr std::string_view createPath = "/v3/category";
    static constexpr std::string_view listPathPrefix = "/v3/category/";
    static constexpr std::string_view callPathPrefix = "/v3/call/";
    static constexpr std::string_view callListsSuffix = "/category/";

    static constexpr std::string_view fetchFailedMessage = "Couldn't fetch the lists";
    static constexpr std::string_view createFailedMessage = "Couldn't save the list";
    static constexpr std::string_view editFailedMessage = "Couldn't edit the list";
    static constexpr std::string_view deleteFailedMessage = "Couldn't delete the list";
    static constexpr std::string_view addFailedMessage = "Couldn't save to list";
    static constexpr std::string_view removeFailedMessage = "Couldn't remove the recording from the list";
    static constexpr std::string_view undecodableMessage = "The response from the API could not be JSON decoded";

    /// A service over the app API root (held weakly).
    explicit FolderService(std::weak_ptr<sdk::SDKContext> root);

    /// An error of domain "FolderService" whose description is `message`.
    static platform::Error makeError(long code, std::string message);

    void fetchLists(ListsCallback success, CancelledCallback cancelled, FailureCallback failure) override;
    void createList(const std::string& name, ListsCallback success, CancelledCallback cancelled,
                    FailureCallback failure) override;
    void editList(const std::string& listID, const std::string& name, DoneCallback success,
                  CancelledCallback cancelled, FailureCallback failure) override;
    void deleteList(const std::string& listID, DoneCallback success, CancelledCallback cancelled,
                    FailureCallback failure) override;
    void addRecordingToList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                            CancelledCallback cancelled, FailureCallback failure) override;
    void addRecordingToLists(const sdk::Call& call, const std::vector<std::string>& listIDs, DoneCallback success,
                             CancelledCallback cancelled, FailureCallback failure) override;
    void removeRecordingFromList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                 CancelledCallback cancelled, FailureCallback failure) override;

private:
    /// Builds and sends the request; `onOK` runs on status 200 with the
    /// reply body; every other status fails with `failedMessage`.
    void run(std::string path, sdk::Request::Method method, std::optional<std::string> body,
             std::string_view failedMessage, std::function<void(const platform::Data&)> onOK,
             CancelledCallback cancelled, FailureCallback failure);
};

}  // namespace quorvo::recordings
