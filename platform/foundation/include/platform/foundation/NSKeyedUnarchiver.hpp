#pragma once
// Reads keyed archives of the project's format (NSKeyedArchiver.hpp). The
// classes an archive may hold are registered by name with a function that
// builds an instance from its coder; a class may be registered under several
// names (legacy names of migrated classes). Anything else - bytes that are
// not such an archive, an unregistered class, a builder that refuses or
// throws, or (for unarchivedObject) an object of another class - reads as
// nothing. Nothing here throws.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/NSCoder.hpp"

namespace platform {

class NSKeyedUnarchiver {
public:
    /// Builds an object from its coder, or nothing when the coder lacks what it needs.
    using ClassBuilder = std::function<std::shared_ptr<const NSCoding>(const NSCoder& coder)>;

    /// `setClass(_:forClassName:)`: registers the builder under a name (process-wide).
    static void setClass(ClassBuilder builder, const std::string& className);
    /// Registers T under `T::className` (and any further names given); T
    /// builds itself with `static std::shared_ptr<T> init(const NSCoder&)`.
    template <class T, class... Names>
    static void registerClass(const Names&... legacyNames) {
        ClassBuilder builder = [](const NSCoder& coder) -> std::shared_ptr<const NSCoding> { return T::init(coder); };
        setClass(builder, std::string(T::className));
        (setClass(builder, std::string(legacyNames)), ...);
    }

    /// `unarchiveObject(with:)`: the root value, or nothing.
    static std::optional<ArchiveValue> unarchiveObject(const Data& data);
    /// `unarchivedObject(ofClass:from:)`: the root object when it is a T.
    template <class T>
    static std::shared_ptr<const T> unarchivedObject(const Data& data) {
        auto root = unarchiveObject(data);
        return root ? root->template object<T>() : nullptr;
    }

    NSKeyedUnarchiver() = delete;
};

}  // namespace platform
