/*
 * Writes values into a JSON tree through keyed, unkeyed and single-value containers. An Encoder
 * owns the right to fill one slot: the first request decides whether it becomes an object, an
 * array or a single value, and touched_ records that the choice was made. Nested containers create
 * their node inside the parent first and then write into it, extending the coding path by the
 * caller's key or the element's index. Conflicting requests for one slot end in fatalError.
 */
#include "platform/foundation/Encoder.hpp"

#include "platform/core/Fatal.hpp"

namespace platform {

// Asking again for a keyed container is allowed: a slot that already holds an object is reused
// with its members, so several callers can add to the same object.
KeyedEncodingContainer Encoder::container() {
    if (slot_->isObject()) {
        touched_ = true;
        return KeyedEncodingContainer(*options_, *slot_->objectValue(), path_);
    }
    // The null check alone is not enough, because encodeNil leaves a null in a slot that has been
    // written. touched_ tells that null from an unused slot.
    if (touched_ || !slot_->isNull()) {
        fatalError("Attempt to push new keyed encoding container when already previously encoded at this path.");
    }
    touched_ = true;
    *slot_ = JSONNode::object();
    // The object is fetched after the assignment, since the slot held no object before it.
    return KeyedEncodingContainer(*options_, *slot_->objectValue(), path_);
}

UnkeyedEncodingContainer Encoder::unkeyedContainer() {
    if (slot_->isArray()) {
        touched_ = true;
        return UnkeyedEncodingContainer(*options_, *slot_->arrayValue(), path_);
    }
    if (touched_ || !slot_->isNull()) {
        fatalError("Attempt to push new unkeyed encoding container when already previously encoded at this path.");
    }
    touched_ = true;
    *slot_ = JSONNode::array();
    return UnkeyedEncodingContainer(*options_, *slot_->arrayValue(), path_);
}

SingleValueEncodingContainer Encoder::singleValueContainer() { return SingleValueEncodingContainer(*this); }

// Gives the name stored in the JSON. A custom function sees the path ending in the unconverted
// key; without a function the key is used as it stands.
std::string KeyedEncodingContainer::memberName(std::string_view key) const {
    const auto& strategy = options_->keyEncodingStrategy;
    switch (strategy.kind) {
        case KeyEncodingStrategy::Kind::useDefaultKeys: return std::string(key);
        case KeyEncodingStrategy::Kind::convertToSnakeCase: return convertToSnakeCase(key);
        case KeyEncodingStrategy::Kind::custom:
            return strategy.custom_ ? strategy.custom_(appending(path_, CodingKey(key))) : std::string(key);
    }
    return std::string(key);
}

void KeyedEncodingContainer::encode(std::string_view key, std::string_view text) {
    object_->set(memberName(key), JSONNode(text));
}

void KeyedEncodingContainer::encodeNil(std::string_view key) { object_->set(memberName(key), JSONNode()); }

KeyedEncodingContainer KeyedEncodingContainer::nestedContainer(std::string_view key) {
    JSONNode& slot = object_->set(memberName(key), JSONNode::object());
    // The path gets the caller's key, not the converted member name, so custom strategies deeper
    // down see unconverted keys.
    return KeyedEncodingContainer(*options_, *slot.objectValue(), appending(path_, CodingKey(key)));
}

UnkeyedEncodingContainer KeyedEncodingContainer::nestedUnkeyedContainer(std::string_view key) {
    JSONNode& slot = object_->set(memberName(key), JSONNode::array());
    return UnkeyedEncodingContainer(*options_, *slot.arrayValue(), appending(path_, CodingKey(key)));
}

KeyedEncodingContainer UnkeyedEncodingContainer::nestedContainer() {
    // Read before push_back so that it is the new element's position: with two elements present
    // the child's path ends in index 2.
    int index = count();
    array_->push_back(JSONNode::object());
    return KeyedEncodingContainer(*options_, *array_->back().objectValue(), appending(path_, CodingKey::index(index)));
}

UnkeyedEncodingContainer UnkeyedEncodingContainer::nestedUnkeyedContainer() {
    int index = count();
    array_->push_back(JSONNode::array());
    return UnkeyedEncodingContainer(*options_, *array_->back().arrayValue(), appending(path_, CodingKey::index(index)));
}

void SingleValueEncodingContainer::willWrite() {
    // Tested before touched_, because a single-value write sets both flags and would otherwise be
    // reported as a container request.
    if (encoder_->singleValueWritten_) {
        fatalError("Attempt to encode value through single value container when previously value already encoded.");
    }
    if (encoder_->touched_) {
        fatalError("Attempt to encode value through single value container when a container was already requested.");
    }
    encoder_->touched_ = true;
    encoder_->singleValueWritten_ = true;
}

void SingleValueEncodingContainer::encode(std::string_view text) {
    willWrite();
    *encoder_->slot_ = JSONNode(text);
}

void SingleValueEncodingContainer::encodeNil() {
    willWrite();
    *encoder_->slot_ = JSONNode();
}

}  // namespace platform
