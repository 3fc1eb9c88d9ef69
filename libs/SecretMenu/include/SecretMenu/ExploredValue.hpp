#pragma once
// A value of any type as the developer menu's value browser holds it: the
// payload of an `explored` row and of a state slice. It keeps a copy of the
// value (a reference for objects held by std::shared_ptr) and answers the
// three questions the browser asks, each computed only when asked:
//  - the item the value shows itself with, when its type is explorable
//    (texts, URLs, dates, vectors, sets, maps, optionals, LateInit and types
//    derived from SecretMenuExplorable);
//  - its reflection: a display style and labelled children;
//  - its debugging description.
//
// A record takes part in reflection by listing its stored fields once, in
// declaration order, with one member template:
//
//   struct Account {
//       std::string name;
//       int age = 0;
//       template <class Fields>
//       void exploreFields(Fields& fields) const { fields("name", name)("age", age); }
//   };
//
// Held by value it reflects as a structure, held by std::shared_ptr as an
// object (class). Nothing is unfolded before it is asked for, so
// self-referencing objects and large collections cost one level at a time.
//
// Values are immutable once held and may be read from any thread.
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace secretmenu {

class Item;
struct Mirror;

class ExploredValue {
public:
    /// Holds nothing: described as "nil", reflected with no display style.
    ExploredValue() = default;
    /// Holds a copy of `value` (defined in Explorable.hpp, included by SecretMenu.hpp).
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, ExploredValue>)
    ExploredValue(T value);  // NOLINT(google-explicit-constructor)

    bool hasValue() const { return model_ != nullptr; }
    /// The item that shows the value under `title` when its type is
    /// explorable; none otherwise.
    std::optional<Item> secretMenuItem(const std::string& title) const;
    /// The display style and the children, built on each call.
    Mirror mirror() const;
    /// The type's own debugging description when it has one, else a
    /// structural one ("Account(name: \"Ann\", age: 3)", "[1, 2]", the
    /// qualified class name of an object).
    std::string debugDescription() const;
    /// The held value when it is a T.
    template <class T>
    const T* as() const {
        if (!model_ || model_->type() != typeid(T)) return nullptr;
        return static_cast<const T*>(model_->address());
    }

    struct Model {
        virtual ~Model() = default;
        virtual std::optional<Item> item(const std::string& title) const = 0;
        virtual Mirror mirror() const = 0;
        virtual std::string debugDescription() const = 0;
        virtual const std::type_info& type() const = 0;
        virtual const void* address() const = 0;
    };

private:
    std::shared_ptr<const Model> model_;
};

/// How a reflected value is laid out.
enum class DisplayStyle { structure, classObject, enumeration, tuple, optional, collection, dictionary, set, none };

/// One reflected child: an optional label and the child's value.
struct MirrorChild {
    std::optional<std::string> label;
    ExploredValue value;
};

struct Mirror {
    DisplayStyle displayStyle = DisplayStyle::none;
    std::vector<MirrorChild> children;
};

}  // namespace secretmenu
