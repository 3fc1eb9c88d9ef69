#pragma once
// Typed category trees. A category is any value with a text member
// `category`, its own name: a leaf (SimpleCategory) or a group, whose further
// members are categories again. A CategoriesPathUpTo points at one node of a
// tree: the names of the groups passed on the way down, then the node.
//
//     auto failed = CategoriesPathUpTo(root).step(&Root::network)
//                                         .step(&Network::setup)
//                                         .step(&Setup::failed);
//     failed.categories();  // {"tinglet_meta", "network", "setup", "failed"}
#include <concepts>
#include <string>
#include <utility>
#include <vector>

namespace tinglet {

template <class C>
concept DebugEventCategory = requires(const C& c) {
    { c.category } -> std::convertible_to<std::string>;
};

struct SimpleCategory {
    std::string category;
    friend bool operator==(const SimpleCategory&, const SimpleCategory&) = default;
};

template <DebugEventCategory C>
struct CategoriesPathUpTo {
    std::vector<std::string> prefix;
    C category;

    CategoriesPathUpTo(std::vector<std::string> prefix, C category)
        : prefix(std::move(prefix)), category(std::move(category)) {}
    /// A path with an empty prefix.
    explicit CategoriesPathUpTo(C root) : category(std::move(root)) {}

    /// The path of one member of the current node.
    template <DebugEventCategory M>
    CategoriesPathUpTo<M> step(M C::*member) const {
        std::vector<std::string> next = prefix;
        next.push_back(category.category);
        return CategoriesPathUpTo<M>(std::move(next), category.*member);
    }

    /// The prefix followed by the current node's name.
    std::vector<std::string> categories() const {
        std::vector<std::string> all = prefix;
        all.push_back(category.category);
        return all;
    }
};

}  // namespace tinglet
