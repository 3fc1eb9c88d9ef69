#pragma once
// How values show themselves in the developer menu's value browser: the
// rows of the explorable standard types, the debugging descriptions and the
// reflection of records (see ExploredValue.hpp). Included by SecretMenu.hpp
// after the item model; do not include on its own.
//
// Explorable types and their rows, for a title t:
//   text, URL, date          a text row subtitled with the value (a date as
//                            ISO 8601, formatted each time it is asked for)
//   vector, set, map         "[]", "Set([])", "[:]" text rows when empty;
//                            otherwise a page built from the captured copy
//                            each time it opens: t[0], t[1]...; t[] for each
//                            set element; for a map the key's raw value when
//                            the key is raw-representable, else "[<key>] t"
//   optional                 "t?" with "nil", or a row "t?" of the value
//   LateInit                 "@LateInit " + t without its first character,
//                            "NOT_SET" while unset (the value is never read)
//   SecretMenuExplorable     whatever its secretMenuItem(title:) returns
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Brasko/LateInit.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/foundation/CodingTraits.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UUID.hpp"

namespace secretmenu {

namespace explore {

// --- Non-template helpers (Explorable.cpp) --------------------------------------------

/// A text as a debugging description shows it: in double quotes, with
/// backslash escapes.
std::string quoted(const std::string& text);
/// The shortest text that reads back as the same double, with ".0" when
/// it would otherwise look like an integer.
std::string describeDouble(double value);
/// The type's qualified name ("vantor::StateManager").
std::string qualifiedName(const std::type_info& type);
/// "2024-05-01 09:30:00 +0000".
std::string describeDate(platform::Date date);
/// Each time it is asked for, a new ISO 8601 formatter's text for the date.
Item::Content dateContent(std::string title, platform::Date date);
/// A row of text only: the title and the subtitle, both fixed.
Item textRow(std::string title, std::string subtitle);
/// A row that opens the value: fixed title, no subtitle.
Item childRow(std::string title, ExploredValue value);
/// A page titled `title` whose rows `build` makes each time it opens, off
/// the main actor.
Item subPage(std::string title, std::function<Items()> build);
/// Elements joined with ", ".
std::string joined(const std::vector<std::string>& parts);

// --- Traits ---------------------------------------------------------------------------

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsLateInit : std::false_type {};
template <class T>
struct IsLateInit<brasko::LateInit<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct IsSet<std::unordered_set<T, H, E, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

/// Collects a record's fields as mirror children.
class FieldCollector {
public:
    template <class F>
    FieldCollector& operator()(const char* label, const F& value) {
        // A null label stands for a child without one.
        children.push_back(MirrorChild{label ? std::optional<std::string>(label) : std::nullopt, ExploredValue(value)});
        return *this;
    }
    std::vector<MirrorChild> children;
};

/// Collects a record's fields as "label: description" texts.
class FieldDescriber {
public:
    template <class F>
    FieldDescriber& operator()(const char* label, const F& value);
    std::vector<std::string> parts;
};

template <class T>
concept FieldListed = requires(const T& value, FieldCollector& fields) { value.exploreFields(fields); };

template <class T>
concept OwnDescription = requires(const T& value) {
    { value.debugDescription() } -> std::convertible_to<std::string>;
};

template <class T>
concept ExplorableObject = std::derived_from<T, SecretMenuExplorable>;

template <class T>
concept SharedExplorable = IsSharedPtr<T>::value && ExplorableObject<typename T::element_type>;

// --- Debugging descriptions ---------------------------------------------------------------

template <class T>
std::string describe(const T& value);

/// The plain text form of a raw-representable value's raw value.
template <platform::RawRepresentableType T>
std::string rawText(const T& value) {
    const auto raw = platform::rawValue(value);
    if constexpr (std::is_convertible_v<decltype(raw), std::string>) {
        return std::string(raw);
    } else {
        return describe(raw);
    }
}

template <class Tuple, std::size_t... I>
std::string describeTuple(const Tuple& tuple, std::index_sequence<I...>) {
    return "(" + joined({describe(std::get<I>(tuple))...}) + ")";
}

template <class T>
std::string describe(const T& value) {
    if constexpr (OwnDescription<T>) {
        return std::string(value.debugDescription());
    } else if constexpr (std::is_same_v<T, std::string>) {
        return quoted(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return describeDouble(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (platform::RawRepresentableType<T>) {
            return platform::codingTypeName<T>() + "." + rawText(value);
        } else {
            return platform::codingTypeName<T>() + "(rawValue: " +
                   std::to_string(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value))) + ")";
        }
    } else if constexpr (std::is_same_v<T, platform::URL>) {
        return value.absoluteString();
    } else if constexpr (std::is_same_v<T, platform::Date>) {
        return describeDate(value);
    } else if constexpr (std::is_same_v<T, platform::UUID>) {
        return value.uuidString();
    } else if constexpr (IsOptional<T>::value) {
        return value ? "Optional(" + describe(*value) + ")" : std::string("nil");
    } else if constexpr (IsLateInit<T>::value) {
        return value.isSet() ? "LateInit(" + describe(value.wrappedValue()) + ")" : std::string("LateInit(NOT_SET)");
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename IsSharedPtr<T>::Element;
        if (!value) return "nil";
        if constexpr (OwnDescription<E>) return std::string(value->debugDescription());
        return qualifiedName(typeid(E));
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        std::vector<std::string> parts;
        for (const auto& element : value) parts.push_back(describe(element));
        const std::string list = "[" + joined(parts) + "]";
        if constexpr (IsSet<T>::value) return "Set(" + list + ")";
        return list;
    } else if constexpr (IsMap<T>::value) {
        if (value.empty()) return "[:]";
        std::vector<std::string> parts;
        for (const auto& [key, element] : value) parts.push_back(describe(key) + ": " + describe(element));
        return "[" + joined(parts) + "]";
    } else if constexpr (IsTuple<T>::value) {
        return describeTuple(value, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else if constexpr (FieldListed<T>) {
        FieldDescriber fields;
        value.exploreFields(fields);
        return platform::codingTypeName<T>() + "(" + joined(fields.parts) + ")";
    } else {
        return platform::codingTypeName<T>();
    }
}

template <class F>
FieldDescriber& FieldDescriber::operator()(const char* label, const F& value) {
    parts.push_back((label ? std::string(label) + ": " : std::string()) + describe(value));
    return *this;
}

// --- Reflection -----------------------------------------------------------------------------

template <class Tuple, std::size_t... I>
std::vector<MirrorChild> tupleChildren(const Tuple& tuple, std::index_sequence<I...>) {
    return {MirrorChild{"." + std::to_string(I), ExploredValue(std::get<I>(tuple))}...};
}

template <class T>
Mirror reflect(const T& value) {
    if constexpr (FieldListed<T>) {
        FieldCollector fields;
        value.exploreFields(fields);
        return Mirror{DisplayStyle::structure, std::move(fields.children)};
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename IsSharedPtr<T>::Element;
        if constexpr (FieldListed<E>) {
            if (!value) return Mirror{DisplayStyle::none, {}};
            FieldCollector fields;
            value->exploreFields(fields);
            return Mirror{DisplayStyle::classObject, std::move(fields.children)};
        } else {
            return Mirror{value ? DisplayStyle::classObject : DisplayStyle::none, {}};
        }
    } else if constexpr (IsTuple<T>::value) {
        return Mirror{DisplayStyle::tuple, tupleChildren(value, std::make_index_sequence<std::tuple_size_v<T>>{})};
    } else if constexpr (IsOptional<T>::value) {
        if (!value) return Mirror{DisplayStyle::optional, {}};
        return Mirror{DisplayStyle::optional, {MirrorChild{"some", ExploredValue(*value)}}};
    } else if constexpr (std::is_enum_v<T>) {
        return Mirror{DisplayStyle::enumeration, {}};
    } else if constexpr (IsVector<T>::value || IsSet<T>::value || IsMap<T>::value) {
        // Collections are explorable: their rows come from the item, one
        // level at a time, so their children are never needed here.
        return Mirror{IsMap<T>::value ? DisplayStyle::dictionary
                                      : (IsSet<T>::value ? DisplayStyle::set : DisplayStyle::collection),
                      {}};
    } else {
        return Mirror{DisplayStyle::none, {}};
    }
}

// --- Explorable rows --------------------------------------------------------------------------

template <class K>
std::string keyTitle(const K& key, const std::string& title) {
    if constexpr (platform::RawRepresentableType<K>) {
        return rawText(key);
    } else {
        return "[" + describe(key) + "] " + title;
    }
}

template <class T>
std::optional<Item> explorableItem(const T& value, const std::string& title) {
    if constexpr (ExplorableObject<T>) {
        return value.secretMenuItem(title);
    } else if constexpr (SharedExplorable<T>) {
        if (!value) return std::nullopt;
        return value->secretMenuItem(title);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return textRow(title, value);
    } else if constexpr (std::is_same_v<T, platform::URL>) {
        return textRow(title, value.absoluteString());
    } else if constexpr (std::is_same_v<T, platform::Date>) {
        return Item::text(dateContent(title, value));
    } else if constexpr (IsOptional<T>::value) {
        if (!value) return textRow(title + "?", "nil");
        return childRow(title + "?", ExploredValue(*value));
    } else if constexpr (IsLateInit<T>::value) {
        const std::string shown = "@LateInit " + (title.empty() ? title : title.substr(1));
        if (!value.isSet()) return textRow(shown, "NOT_SET");
        return childRow(shown, ExploredValue(value.wrappedValue()));
    } else if constexpr (IsVector<T>::value) {
        if (value.empty()) return textRow(title, "[]");
        return subPage(title, [value, title] {
            Items rows;
            rows.reserve(value.size());
            std::size_t index = 0;
            for (const auto& element : value)
                rows.push_back(childRow(title + "[" + std::to_string(index++) + "]", ExploredValue(element)));
            return rows;
        });
    } else if constexpr (IsSet<T>::value) {
        if (value.empty()) return textRow(title, "Set([])");
        return subPage(title, [value, title] {
            Items rows;
            for (const auto& element : value) rows.push_back(childRow(title + "[]", ExploredValue(element)));
            return rows;
        });
    } else if constexpr (IsMap<T>::value) {
        if (value.empty()) return textRow(title, "[:]");
        return subPage(title, [value, title] {
            Items rows;
            for (const auto& [key, element] : value) rows.push_back(childRow(keyTitle(key, title), ExploredValue(element)));
            return rows;
        });
    } else {
        return std::nullopt;
    }
}

template <class T>
class ModelFor final : public ExploredValue::Model {
public:
    explicit ModelFor(T value) : value_(std::move(value)) {}
    std::optional<Item> item(const std::string& title) const override { return explorableItem(value_, title); }
    Mirror mirror() const override { return reflect(value_); }
    std::string debugDescription() const override { return describe(value_); }
    const std::type_info& type() const override { return typeid(T); }
    const void* address() const override { return &value_; }

private:
    T value_;
};

}  // namespace explore

template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, ExploredValue>)
ExploredValue::ExploredValue(T value) {
    using Held = std::conditional_t<std::is_same_v<std::decay_t<T>, const char*>, std::string, std::decay_t<T>>;
    model_ = std::make_shared<explore::ModelFor<Held>>(Held(std::move(value)));
}

}  // namespace secretmenu
