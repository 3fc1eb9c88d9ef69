#pragma once
// The root of every object the runtime dispatches to. An object knows its
// class (its isa); a class is itself an object whose class is its metaclass.
namespace platform::objc {

class ClassObject;
using Class = ClassObject*;

class Object {
public:
    explicit Object(Class isa) noexcept : isa_(isa) {}
    virtual ~Object() = default;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Class isa() const noexcept { return isa_; }

private:
    Class isa_;
};

}  // namespace platform::objc
