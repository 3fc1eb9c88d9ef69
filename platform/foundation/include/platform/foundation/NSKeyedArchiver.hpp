#pragma once
// Keyed archives in the project's one format: JSON in which every archived
// object is a JSON object with a "$class" member (its class name) and one
// member per key it encoded. Texts, integers, doubles and Booleans are JSON
// values of their own kinds, arrays are JSON arrays, and the other values
// are tagged objects of the platform's classes: {"$class":"NSNull"},
// {"$class":"NSData","bytes":"<Base64>"}, {"$class":"NSDate","time":<seconds
// since 2001>} and {"$class":"NSDictionary","entries":{...}}.
#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/Data.hpp"

namespace platform {

class NSKeyedArchiver {
public:
    /// `archivedData(withRootObject:)`. Throws platform::Error (NSCocoaErrorDomain
    /// 4866) for a value JSON cannot carry (a non-finite double).
    static Data archivedData(const ArchiveValue& rootObject);

    NSKeyedArchiver() = delete;
};

}  // namespace platform
