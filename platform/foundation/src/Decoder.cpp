/*
 * Walks a parsed JSON tree and hands out containers for reading it by key or by position. A
 * Decoder pairs a node with its coding path and options; container() and unkeyedContainer() turn
 * that node into a view of its object or array, and the nested calls wrap a child node in a new
 * Decoder and repeat the step. Each step down appends a key or index to the path, so a
 * DecodingError can name the place that failed. Keyed lookups apply the key strategy, while an
 * unkeyed container moves a cursor past the elements it has consumed.
 */
#include "platform/foundation/Decoder.hpp"

#include <unordered_map>

#include "CodingInternal.hpp"
#include "platform/foundation/CodingErrorTexts.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace platform {

namespace detail {

// Maps converted key names to the nodes of one object. The map holds pointers to the object's own
// nodes, so the object must outlive the index and stay unchanged while it is in use.
class KeyIndex {
public:
    KeyIndex(const JSONObject& object, const DecodingOptions& options, const CodingPath& path) {
        const auto& strategy = options.keyDecodingStrategy;
        map_.reserve(object.size());
        keys_.reserve(object.size());
        for (const auto& [key, node] : object) {
            std::string name;
            switch (strategy.kind) {
                case KeyDecodingStrategy::Kind::useDefaultKeys: name = key; break;
                case KeyDecodingStrategy::Kind::convertFromSnakeCase: name = convertFromSnakeCase(key); break;
                case KeyDecodingStrategy::Kind::custom:
                    // The custom function receives the whole path ending in the raw JSON key, so
                    // it can treat one key differently at different depths. With no function set,
                    // the raw key is kept.
                    name = strategy.custom_ ? strategy.custom_(appending(path, CodingKey::dictionaryKey(key))) : key;
                    break;
            }
            // The first member that maps to a name wins.
            if (map_.emplace(name, &node).second) keys_.push_back(std::move(name));
        }
    }

    const JSONNode* find(std::string_view key) const {
        auto it = map_.find(std::string(key));
        return it == map_.end() ? nullptr : it->second;
    }
    // Names in the object's iteration order, each listed once. If two JSON keys convert to the
    // same name, the later one adds no entry and find cannot reach its node.
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::unordered_map<std::string, const JSONNode*> map_;
    std::vector<std::string> keys_;
};

void throwKeyNotFound(const CodingPath& path, std::string_view key) {
    CodingKey k{std::string(key)};
    // The text is built while k is still intact; the next statement moves k into the error.
    std::string text = codingTexts::keyNotFound(k);
    throw DecodingError::keyNotFound(std::move(k), {path, std::move(text), nullptr});
}

// The path ends in the index that was asked for, so reading past a two-element array reports index
// 2.
void throwAtEnd(const std::string& typeName, const CodingPath& path, int index) {
    throw DecodingError::valueNotFound(typeName,
                                       {appending(path, CodingKey::index(index)), codingTexts::unkeyedAtEnd(), nullptr});
}

}  // namespace detail

namespace {
// Largest member count that is searched directly under default keys: 12 members go to
// object_->find, 13 build the index.
constexpr std::size_t kIndexThreshold = 12;

// A null node is reported as a missing value and any other wrong kind as a type mismatch, so a
// caller can tell the two apart.
[[noreturn]] void throwContainerMismatch(const JSONNode& node, const CodingPath& path, bool keyed) {
    std::string type(keyed ? codingTexts::keyedContainerType : codingTexts::unkeyedContainerType);
    if (node.isNull()) {
        throw DecodingError::valueNotFound(
            type, {path, keyed ? codingTexts::keyedContainerNull() : codingTexts::unkeyedContainerNull(), nullptr});
    }
    throw DecodingError::typeMismatch(type,
                                      {path, codingTexts::typeMismatch(type, detail::foundDescription(node)), nullptr});
}

// A static node gives superDecoder something to refer to that stays alive after it returns.
const JSONNode& nullNode() {
    static const JSONNode node;
    return node;
}
}  // namespace

KeyedDecodingContainer Decoder::container() const {
    if (const JSONObject* object = node_->objectValue()) return KeyedDecodingContainer(*options_, *object, path_);
    throwContainerMismatch(*node_, path_, true);
}

UnkeyedDecodingContainer Decoder::unkeyedContainer() const {
    if (const JSONArray* array = node_->arrayValue()) return UnkeyedDecodingContainer(*options_, *array, path_);
    throwContainerMismatch(*node_, path_, false);
}

SingleValueDecodingContainer Decoder::singleValueContainer() const { return SingleValueDecodingContainer(*this); }

KeyedDecodingContainer::KeyedDecodingContainer(const DecodingOptions& options, const JSONObject& object,
                                               CodingPath path)
    : options_(&options), object_(&object), path_(std::move(path)) {}

// Finds the node for a name as the caller spells it, or null if no member matches. A converting
// strategy needs the index at any size, because the object itself is keyed by the raw JSON names.
const JSONNode* KeyedDecodingContainer::lookup(std::string_view key) const {
    bool plain = options_->keyDecodingStrategy.kind == KeyDecodingStrategy::Kind::useDefaultKeys;
    if (plain && object_->size() <= kIndexThreshold) return object_->find(key);
    // Built on first use and kept in index_, so later lookups and allKeys on this container reuse
    // it.
    if (!index_) index_ = std::make_shared<const detail::KeyIndex>(*object_, *options_, path_);
    return index_->find(key);
}

// Returns names after conversion, which are the spellings lookup accepts. Default keys need no
// conversion, so the index is not built for them here.
std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    if (options_->keyDecodingStrategy.kind == KeyDecodingStrategy::Kind::useDefaultKeys) return object_->keys();
    if (!index_) index_ = std::make_shared<const detail::KeyIndex>(*object_, *options_, path_);
    return index_->keys();
}

// A missing key throws instead of counting as nil; a result comes back only for a member that is
// present.
bool KeyedDecodingContainer::decodeNil(std::string_view key) const {
    const JSONNode* node = lookup(key);
    if (!node) detail::throwKeyNotFound(path_, key);
    return node->isNull();
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    const JSONNode* node = lookup(key);
    if (!node) {
        CodingKey k{std::string(key)};
        std::string text = codingTexts::nestedKeyedMissing(k);
        // A missing key is reported at the parent's path, since the key itself travels separately
        // in the error.
        throw DecodingError::keyNotFound(std::move(k), {path_, std::move(text), nullptr});
    }
    // Here the path includes the key, so a member that is null or not an object fails at the
    // child's own path.
    return Decoder(*options_, *node, appending(path_, CodingKey(key))).container();
}

UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    const JSONNode* node = lookup(key);
    if (!node) {
        CodingKey k{std::string(key)};
        std::string text = codingTexts::nestedUnkeyedMissing(k);
        throw DecodingError::keyNotFound(std::move(k), {path_, std::move(text), nullptr});
    }
    return Decoder(*options_, *node, appending(path_, CodingKey(key))).unkeyedContainer();
}

// Does not throw for a missing key. The decoder then gets a null node, and asking it for a
// container throws valueNotFound.
Decoder KeyedDecodingContainer::superDecoder(std::string_view key) const {
    const JSONNode* node = lookup(key);
    return Decoder(*options_, node ? *node : nullNode(), appending(path_, CodingKey(key)));
}

// Steps past the element only if it is null. With [null, 5] the first call returns true and moves
// on to 5; the second returns false and stays there, so the 5 can still be decoded.
bool UnkeyedDecodingContainer::decodeNil() {
    if (isAtEnd()) detail::throwAtEnd("Optional<Any>", path_, index_);
    if ((*array_)[index_].isNull()) {
        ++index_;
        return true;
    }
    return false;
}

KeyedDecodingContainer UnkeyedDecodingContainer::nestedContainer() {
    if (isAtEnd()) {
        throw DecodingError::valueNotFound(
            std::string(codingTexts::keyedContainerType),
            {appending(path_, CodingKey::index(index_)),
             codingTexts::nestedKeyedAtEnd(), nullptr});
    }
    // container() can throw, so the cursor moves only afterwards. If element 2 is a string, the
    // error names index 2 and index_ remains 2.
    auto c = Decoder(*options_, (*array_)[index_], appending(path_, CodingKey::index(index_))).container();
    ++index_;
    return c;
}

UnkeyedDecodingContainer UnkeyedDecodingContainer::nestedUnkeyedContainer() {
    if (isAtEnd()) {
        throw DecodingError::valueNotFound(
            std::string(codingTexts::unkeyedContainerType),
            {appending(path_, CodingKey::index(index_)),
             codingTexts::nestedUnkeyedAtEnd(), nullptr});
    }
    auto c = Decoder(*options_, (*array_)[index_], appending(path_, CodingKey::index(index_))).unkeyedContainer();
    ++index_;
    return c;
}

Decoder UnkeyedDecodingContainer::superDecoder() {
    if (isAtEnd()) {
        throw DecodingError::valueNotFound(
            "Decoder", {appending(path_, CodingKey::index(index_)),
                        codingTexts::superDecoderAtEnd(), nullptr});
    }
    // Takes the element whatever its kind, because the kind is checked only when the returned
    // decoder is asked for a container.
    Decoder d(*options_, (*array_)[index_], appending(path_, CodingKey::index(index_)));
    ++index_;
    return d;
}

}  // namespace platform
