/*
 * Codes a recording as a keyed object. Six members, from id to filetype, are required on decoding;
 * recordingType, dateCreated, label and memoCategories may be absent and then stay empty. The
 * owner, which the row operations store, has no key in either direction, so a decoded recording
 * keeps that member's default.
 */
#include "QuorvoSDK/Recording.hpp"

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

Recording Recording::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    Recording r;
    r.id = c.decode<std::string>("id");
    r.created = c.decode<std::string>("created");
    r.serviceID = c.decode<std::string>("service_id");
    r.uri = c.decode<std::string>("uri");
    r.duration = c.decode<double>("duration");
    // A text that names no file type reads as FileType::unknown instead of failing the recording.
    r.filetype = c.decode<FileType>("filetype");
    r.recordingType = c.decodeIfPresent<RecordingType>("recordingType");
    r.dateCreated = c.decodeIfPresent<platform::Date>("dateCreated");
    r.label = c.decodeIfPresent<std::string>("label");
    r.memoCategories = c.decodeIfPresent<std::vector<std::string>>("memoCategories");
    return r;
}

void Recording::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("created", created);
    c.encode("dateCreated", dateCreated);
    c.encode("service_id", serviceID);
    c.encode("uri", uri);
    c.encode("label", label);
    c.encode("duration", duration);
    c.encode("filetype", filetype);
    c.encode("recordingType", recordingType);
    c.encode("memoCategories", memoCategories);
}

}  // namespace quorvo::sdk
