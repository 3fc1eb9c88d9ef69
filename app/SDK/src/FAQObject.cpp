/*
 * Codes a question and answer pair under the keys "answer" and "question" and prints it through
 * ModelDescription. Both texts are optional: a key absent on decoding leaves its member empty, and
 * an empty member prints as nil.
 */
#include "QuorvoSDK/FAQObject.hpp"

#include "QuorvoSDK/ModelDescription.hpp"

namespace quorvo::sdk {

void FAQObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("answer", answer);
    c.encode("question", question);
}

FAQObject FAQObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    FAQObject entry;
    entry.answer = c.decodeIfPresent<std::string>("answer");
    entry.question = c.decodeIfPresent<std::string>("question");
    return entry;
}

std::string FAQObject::description() const {
    return ModelDescription("QuorvoSDK.FAQObject").field("answer", answer).field("question", question).text();
}

}  // namespace quorvo::sdk
