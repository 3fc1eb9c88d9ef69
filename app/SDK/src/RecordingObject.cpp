/*
 * Codes a recording whose members are all optional, and prints it. decode leaves a member empty
 * when its key is absent, and encode writes the same ten keys. The two URLs go through the
 * urlfield helpers in both directions, the other members straight through the container.
 * description() hands the members to ModelDescription in the order of the keys, and formats here
 * the kinds which that class has no overload for.
 */
#include "QuorvoSDK/RecordingObject.hpp"

#include "Brasko/NumberHelpers.hpp"
#include "QuorvoSDK/ModelDescription.hpp"
#include "URLField.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/ObjectDescription.hpp"

namespace quorvo::sdk {
namespace {

// Prints a value the way ModelDescription does, so that raw fields look like the others: a present
// one as Optional(...) around the text from print, an empty one as nil. print is called only for a
// present value.
template <class T, class Print>
std::string optionalForm(const std::optional<T>& value, Print print) {
    return value ? "Optional(" + print(*value) + ")" : std::string("nil");
}

std::string urlForm(const std::optional<platform::URL>& url) {
    return optionalForm(url, [](const platform::URL& u) { return u.absoluteString(); });
}

}  // namespace

RecordingObject RecordingObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    RecordingObject r;
    r.acknowledged = c.decodeIfPresent<bool>("acknowledged");
    r.audioURL = urlfield::decodeIfPresent(c, "audioURL");
    r.created = c.decodeIfPresent<platform::Date>("created");
    r.duration = c.decodeIfPresent<double>("duration");
    r.hasTranscription = c.decodeIfPresent<bool>("hasTranscription");
    r.id = c.decodeIfPresent<std::string>("id");
    r.isAudioProcessing = c.decodeIfPresent<bool>("isAudioProcessing");
    r.isTranscriptionProcessing = c.decodeIfPresent<bool>("isTranscriptionProcessing");
    r.label = c.decodeIfPresent<std::string>("label");
    r.publicURL = urlfield::decodeIfPresent(c, "publicURL");
    return r;
}

void RecordingObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("acknowledged", acknowledged);
    urlfield::encode(c, "audioURL", audioURL);
    c.encode("created", created);
    c.encode("duration", duration);
    c.encode("hasTranscription", hasTranscription);
    c.encode("id", id);
    c.encode("isAudioProcessing", isAudioProcessing);
    c.encode("isTranscriptionProcessing", isTranscriptionProcessing);
    c.encode("label", label);
    urlfield::encode(c, "publicURL", publicURL);
}

std::string RecordingObject::description() const {
    // Bools and texts use field(), which wraps them itself; the URLs, the date and the duration
    // are already wrapped by optionalForm and go in unchanged through rawField.
    return ModelDescription(qualifiedName)
        .field("acknowledged", acknowledged)
        .rawField("audioURL", urlForm(audioURL))
        .rawField("created", optionalForm(created, &platform::description::ofDate))
        .rawField("duration", optionalForm(duration, &brasko::swiftDoubleDescription))
        .field("hasTranscription", hasTranscription)
        .field("id", id)
        .field("isAudioProcessing", isAudioProcessing)
        .field("isTranscriptionProcessing", isTranscriptionProcessing)
        .field("label", label)
        .rawField("publicURL", urlForm(publicURL))
        .text();
}

}  // namespace quorvo::sdk
