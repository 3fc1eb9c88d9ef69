#pragma once
// A block: a closure object that the runtime can turn into a method
// implementation. Its message signature is written without the receiver
// (`void(int)` is a method taking an int); the closure itself takes the
// receiver first (`void(Object& self, int)`), as a block-made implementation
// does. Copies of a Block share the one closure.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/objc/Object.hpp"

namespace platform::objc {

namespace detail {

template <class T>
constexpr char typeCode() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<U>) return 'v';
    else if constexpr (std::is_same_v<U, bool>) return 'B';
    else if constexpr (std::is_same_v<U, char>) return 'c';
    else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) return sizeof(U) == 8 ? 'q' : (sizeof(U) == 2 ? 's' : 'i');
    else if constexpr (std::is_integral_v<U>) return sizeof(U) == 8 ? 'Q' : (sizeof(U) == 2 ? 'S' : 'I');
    else if constexpr (std::is_same_v<U, float>) return 'f';
    else if constexpr (std::is_same_v<U, double>) return 'd';
    else if constexpr (std::is_pointer_v<U> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>) return '*';
    else if constexpr (std::is_class_v<U> || (std::is_pointer_v<U> && std::is_class_v<std::remove_pointer_t<U>>)) return '@';
    else return '?';
}

template <class Sig>
struct MessageTraits;

template <class R, class... A>
struct MessageTraits<R(A...)> {
    using Result = R;
    using Function = std::function<R(Object&, A...)>;
    /// The runtime's type encoding: result, receiver, selector, arguments.
    static std::string encoding() { return std::string{typeCode<R>(), '@', ':', typeCode<A>()...}; }
};

/// A type-erased closure with the message signature it was made for.
class Callable {
public:
    Callable(std::type_index signature, std::string encoding)
        : signature_(signature), encoding_(std::move(encoding)) {}
    virtual ~Callable() = default;
    std::type_index signature() const noexcept { return signature_; }
    const std::string& typeEncoding() const noexcept { return encoding_; }

private:
    std::type_index signature_;
    std::string encoding_;
};

template <class Sig>
class CallableOf final : public Callable {
public:
    using Function = typename MessageTraits<Sig>::Function;
    explicit CallableOf(Function fn)
        : Callable(typeid(Sig), MessageTraits<Sig>::encoding()), fn_(std::move(fn)) {}
    const Function& function() const noexcept { return fn_; }

private:
    Function fn_;
};

}  // namespace detail

class Block {
public:
    /// The null block.
    Block() = default;

    template <class Sig, class F>
    static Block make(F&& f) {
        return Block(std::make_shared<const detail::CallableOf<Sig>>(
            typename detail::MessageTraits<Sig>::Function(std::forward<F>(f))));
    }

    explicit operator bool() const noexcept { return callable_ != nullptr; }
    friend bool operator==(const Block& a, const Block& b) noexcept { return a.callable_ == b.callable_; }

    const std::shared_ptr<const detail::Callable>& callable() const noexcept { return callable_; }

private:
    friend class Implementation;
    explicit Block(std::shared_ptr<const detail::Callable> c) : callable_(std::move(c)) {}
    std::shared_ptr<const detail::Callable> callable_;
};

/// makeBlock<void(int)>([](Object& self, int n) { ... })
template <class Sig, class F>
Block makeBlock(F&& f) {
    return Block::make<Sig>(std::forward<F>(f));
}

}  // namespace platform::objc
