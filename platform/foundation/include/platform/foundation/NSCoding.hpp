#pragma once
// An object that a keyed archive can hold. A class names itself (the class
// name written as "$class" in the archive), writes its members into a
// coder, and is registered with NSKeyedUnarchiver together with a function
// that builds an instance from a coder (the platform's init(coder:)).
#include <string>

namespace platform {

class NSCoder;

class NSCoding {
public:
    virtual ~NSCoding() = default;
    /// The class name written into archives.
    virtual std::string archiveClassName() const = 0;
    /// Writes the members (`coder.encode(value, "key")`).
    virtual void encode(NSCoder& coder) const = 0;
};

}  // namespace platform
