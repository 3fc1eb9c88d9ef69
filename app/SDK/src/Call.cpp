/*
 * Maps a call to and from a keyed container, finds its audio recording and defines when two calls
 * are equal. Decoding requires "id", "created", "service_id" and "categories"; the other keys may
 * be absent. The label field is stored under "user_label", so the key and the field name differ.
 */
#include "QuorvoSDK/Call.hpp"

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

Call Call::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    Call call;
    call.id = c.decode<std::string>("id");
    call.created = c.decode<platform::Date>("created");
    call.meeting = c.decodeIfPresent<CallMeeting>("meeting");
    call.serviceID = c.decode<std::string>("service_id");
    call.label = c.decodeIfPresent<std::string>("user_label");
    call.shareTag = c.decodeIfPresent<std::string>("share_tag");
    call.deleted = c.decodeIfPresent<platform::Date>("deleted");
    call.recordings = c.decodeIfPresent<std::vector<Recording>>("recordings");
    call.transcription = c.decodeIfPresent<FileTranscription>("transcription");
    call.categories = c.decode<std::vector<CallCategory>>("categories");
    return call;
}

void Call::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("created", created);
    c.encode("service_id", serviceID);
    c.encode("meeting", meeting);
    c.encode("user_label", label);
    c.encode("share_tag", shareTag);
    c.encode("deleted", deleted);
    c.encode("recordings", recordings);
    c.encode("transcription", transcription);
    c.encode("categories", categories);
}

// The first mp3 or m4a in list order wins, so a list with an m4a before an mp3 gives the m4a. A
// missing list and a list without audio both give nullopt.
std::optional<Recording> Call::audioRecording() const {
    if (!recordings) return std::nullopt;
    for (const auto& recording : *recordings) {
        if (recording.filetype == FileType::mp3 || recording.filetype == FileType::m4a) return recording;
    }
    return std::nullopt;
}

// Builds a placeholder recognised by emptyCallID. Its created time changes with each call, but
// equality ignores that field.
Call Call::empty() {
    Call call;
    call.id = std::string(emptyCallID);
    call.created = platform::Date::now();
    call.serviceID = "service_id";
    return call;
}

// Leaves out created, serviceID, shareTag, deleted and recordings: two calls that differ only in
// their recordings compare equal, so this cannot serve to detect such a change.
bool operator==(const Call& a, const Call& b) {
    return a.id == b.id && a.label == b.label && a.categories == b.categories && a.meeting == b.meeting &&
           a.transcription == b.transcription;
}

}  // namespace quorvo::sdk
