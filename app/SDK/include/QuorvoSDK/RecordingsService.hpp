#pragma once
// The app API client for the user's calls: pages of calls (all, by kind, or
// one list at a time), one call by its identifier, delete, relabel, the
// public share link and a dial-in number for automatic call recording. The
// same class answers for the audio and recordings kept on the device (the
// local operations below; they send nothing).
//
// Every request is API version v3 and requires and includes the session.
// Each operation ends in exactly one of its callbacks, on the main queue:
// later when the request layer answers, or before it returns when the URL
// cannot be made. Errors made here have the domain
// "QuorvoSDK.RecordingsService", code 0 unless stated, and the time-out flag
// false; errors of the request layer pass through unchanged.
//
// The cursor of every decoded page is written to the cursor store before
// the completion runs (the empty text on the last page); a failed page
// leaves both cursors as they were.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <expected>
#include <vector>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/NetworkResult.hpp"
#include "QuorvoSDK/RecordingsCursorStore.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::db {
class DatabaseQueue;
}

namespace quorvo::sdk {

class RecordingsService : public Service {
public:
    static constexpr std::string_view typeName = "RecordingsService";

    static constexpr std::string_view phoneRecordingsPath = "/v3/recording/call";
    static constexpr std::string_view meetingsPath = "/v3/recording/meeting";
    static constexpr std::string_view recordingsPath = "/v3/recording/";
    static constexpr std::string_view categoryPathPrefix = "/v3/recording/category/";
    static constexpr std::string_view callPathPrefix = "/v3/call/";
    static constexpr std::string_view dialInPath = "/v3/call";
    static constexpr std::string_view cursorQueryItem = "cursor";
    /// The folder of the caches directory that holds downloaded audio.
    static constexpr std::string_view audioCacheFolderName = "Audio";

    static constexpr std::string_view undecodableMessage = "The response from the API could not be JSON decoded";
    static constexpr std::string_view categoryFetchFailedMessage = "Couldn't fetch recordings";
    static constexpr std::string_view noShareURLMessage = "The recording does not contain a URL to share the audio file";
    static constexpr std::string_view noDownloadURLMessage =
        "The recording does not contain a URL to download the audio file";
    static constexpr std::string_view emptyRecordingMessage = "Empty recording";
    static constexpr std::string_view invalidNumberKey = "error.acr_invalid_number";
    /// Status of the dial-in reply that calls the not-acceptable callback.
    static constexpr int notAcceptableStatus = 406;

    using CallResponseCompletion = std::function<void(NetworkResult<CallResponse>)>;
    using CallCompletion = std::function<void(NetworkResult<Call>)>;
    using SelectedAccessNumberProvider = std::function<std::shared_ptr<const AccessNumberObject>()>;
    using RegionCodeProvider = std::function<std::string()>;

    explicit RecordingsService(std::weak_ptr<SDKContext> root);

    /// An error of domain "QuorvoSDK.RecordingsService".
    static platform::Error makeError(long code, std::string message);

    // ---- Backend operations

    /// GET "/v3/recording/call" (phone recordings), "/v3/recording/meeting"
    /// (events) or "/v3/recording/" (voice recordings and all), with the
    /// query item "cursor" when a cursor is given (an empty one is sent
    /// empty). Any status whose body decodes is a page; its cursor goes to
    /// `nextCursorID`.
    void fetchCalls(RecordingType type, const std::optional<std::string>& cursor,
                    CallResponseCompletion completion) const;
    /// GET "/v3/recording/category/<list id>"; only status 200 is read
    /// (else "Couldn't fetch recordings" with the status as code); the
    /// cursor goes to `nextCursorIDByCategory`.
    void fetchCategoryCalls(const std::string& listID, const std::optional<std::string>& cursor,
                            CallResponseCompletion completion) const;
    /// The page that begins with the call (its id sent as cursor); its first
    /// call, or a failure for an empty page. A call fetched alone leaves the
    /// cursors of the paged lists as they are.
    void fetchCall(const std::string& callID, CallCompletion completion) const;
    /// DELETE "/v3/call/<id>"; only 200 succeeds, else "<status> Error".
    void deleteCall(const Call& call, std::function<void()> onSuccess, Request::CancelledCallback onCancelled,
                    Request::FailureCallback onFailure) const;
    /// PUT "/v3/call/<id>/label" with {"label": ...}; status 200 answers a
    /// copy of the call carrying the new label, else "<status> Error".
    void updateLabel(const Call& call, const std::string& label, std::function<void(Call)> onSuccess,
                     Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;
    /// GET "/v3/call/<id>/share"; the reply's "url".
    void fetchShareURL(const Call& call, std::function<void(platform::URL)> onSuccess,
                       Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;
    /// PUT "/v3/call" with "dest_phone", "country_code" and "did" (null when
    /// no selected access number or it has no number). 406 calls only
    /// `onNotAcceptable`; 200 answers the reply's "did"; any other status
    /// fails with the localised text of "error.acr_invalid_number".
    void requestDialInNumber(const std::string& destinationPhone, std::function<void(std::string)> onSuccess,
                             Request::CancelledCallback onCancelled, Request::FailureCallback onFailure,
                             std::function<void()> onNotAcceptable) const;

    /// The JSON body of a dial-in request for the current selection.
    std::string dialInBody(const std::string& destinationPhone) const;

    // ---- What the service reads and writes outside itself

    /// Receives the cursors; an in-memory store until one is set.
    void setCursorStore(std::shared_ptr<RecordingsCursorStore> store);
    std::shared_ptr<RecordingsCursorStore> cursorStore() const { return cursorStore_; }
    /// The selected access number of the recording line (none by default).
    void setSelectedAccessNumberProvider(SelectedAccessNumberProvider provider);
    /// The default region code: by default the carrier's country code in
    /// upper case, "US" when there is none or it is "ZZ".
    void setDefaultRegionCodeProvider(RegionCodeProvider provider);

    /// The carrier's country code in upper case; "US" when none or "ZZ".
    static std::string carrierRegionCode();

    // ---- Local audio and recordings (no request is sent)

    /// The account whose recordings on the device the local operations see
    /// and make: the signed-in user's id, set by the account store once it
    /// knows it and cleared when the session changes or ends. A change posts
    /// "QuorvoSDK.NotificationLocalOwnerChanged".
    void setLocalOwner(std::optional<std::string> owner);
    const std::optional<std::string>& localOwner() const noexcept { return localOwner_; }

    /// The folder of downloaded audio: "Audio" in the caches directory, which
    /// holds nothing else (none without a caches directory).
    static std::optional<std::string> audioCacheDirectory();
    /// Where the download of the call is kept: "<id>.mp3" in the audio
    /// cache; none for an id that could leave the folder.
    static std::optional<std::string> audioCacheFile(const std::string& callID);
    /// The waveform bars the player keeps beside an audio file (a voice
    /// memo's or a download's): "<audio path>.waveform". They go with it.
    static std::string keptWaveformFile(const std::string& audioPath) { return audioPath + ".waveform"; }
    /// The documents "<id>.m4a", else the audio cache's "<id>.mp3", else
    /// none; an id that could leave those directories gives none.
    std::optional<platform::URL> localAudioFileURL(const Call& call) const;
    /// Removes the audio file and the recording's row; throws ApiError or
    /// the database error.
    void deleteLocalAudio(const Call& call) const;
    /// What the launch did with the voice files that no row names.
    struct UnreferencedVoiceFiles {
        int kept = 0;     ///< recovered memos, each stored as a row
        int removed = 0;  ///< files without readable audio, removed
    };
    /// The voice files of the documents directory ("<id>.m4a") that no
    /// recording row of the local database names, whoever owns the rows: a
    /// memo cut off while it was recorded (the app was killed), or one whose
    /// row could not be stored. One whose audio is readable is kept: cut back
    /// to its whole seconds and stored as a voice recording row of its
    /// decoded length, dated when it was last written, labelled as a memo
    /// saved without a name ("label.untitled"), owned by the account that
    /// recorded it (noteRecordingOwner), else by `signedIn` (the account
    /// signed in at the launch); with neither known it stays as it is for a
    /// later launch, never adopted by whoever signs in next. One without readable audio (cut inside its header,
    /// in its first second, or no recording) is removed; one that cannot be
    /// read at all here stays for the next launch. Also removes the kept
    /// waveform bars of a voice file that is gone ("<id>.m4a.waveform") and
    /// what a stop cut off while it made the memo an ordinary file left
    /// ("<id>.m4a.whole"). Throws ApiError while the database is not open,
    /// or the database's error.
    static UnreferencedVoiceFiles recoverUnreferencedVoiceFiles(const std::optional<std::string>& signedIn);
    /// Names beside a memo being recorded ("<file>.owner") the account it
    /// is recorded for; nothing removes the note (once the memo is stored
    /// or thrown away).
    static void noteRecordingOwner(const std::string& recordingPath, const std::optional<std::string>& owner);
    /// The local owner's stored voice recordings as calls, newest first;
    /// none while no owner is known. The first read for an owner (after it
    /// was set, or after the database was opened anew) first gives it every
    /// row without an owner: rows kept before rows had owners, or made
    /// before the signed-in account was known.
    std::vector<Call> localCalls() const;
    /// Takes the lists that `isGone` names out of the lists of the local
    /// owner's stored voice recordings (the others keep their order), in one
    /// write; answers the rows it changed, as stored. None while no owner is
    /// known; throws ApiError while the database is not open, or the
    /// database's error (nothing changed).
    std::vector<Recording> removeListsFromLocalRecordings(
        const std::function<bool(const std::string& listID)>& isGone) const;
    /// Relabels the stored row of the call's audio recording; throws.
    void updateLocalLabel(const std::string& label, const Call& call) const;
    /// The audio recording's uri, answered on the main queue after 0.25 s.
    void fetchAudioDownloadURL(const Call& call, std::function<void(platform::URL)> onSuccess,
                               Request::FailureCallback onFailure) const;

private:
    /// The path's URL with the "cursor" item when given, or the error.
    std::expected<platform::URL, platform::Error> pagingURL(std::string_view path,
                                                            const std::optional<std::string>& cursor) const;
    /// Sends a page request; `storeCursor` (when set) writes the cursor of a
    /// decoded page; `requireOK` rejects statuses other than 200 first.
    void fetchPage(std::string_view path, const std::optional<std::string>& cursor, bool requireOK,
                   void (RecordingsCursorStore::*storeCursor)(std::string),
                   CallResponseCompletion completion) const;

    /// Gives the owner the rows without one, once per owner and open queue.
    void adoptUnownedRows(const std::shared_ptr<platform::db::DatabaseQueue>& queue, const std::string& owner) const;

    std::shared_ptr<RecordingsCursorStore> cursorStore_;
    std::optional<std::string> localOwner_;
    /// The queue in which `localOwner_` adopted the rows without owner.
    mutable std::weak_ptr<platform::db::DatabaseQueue> adoptedIn_;
    SelectedAccessNumberProvider selectedAccessNumber_;
    RegionCodeProvider defaultRegionCode_;
};

}  // namespace quorvo::sdk
