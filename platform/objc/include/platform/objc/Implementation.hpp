#pragma once
// A method implementation (the runtime's IMP): either a plain function made
// with makeIMP, or one made from a block. Implementations compare by
// identity. Removing the block of a block-made implementation releases the
// closure; calling the implementation afterwards is a fatal error.
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/objc/Block.hpp"

namespace platform::objc {

class Implementation;
using IMP = std::shared_ptr<Implementation>;

class Implementation {
public:
    template <class Sig, class F>
    static IMP make(F&& f) {
        return std::make_shared<Implementation>(makeBlock<Sig>(std::forward<F>(f)).callable(), false);
    }

    /// imp_implementationWithBlock: null for a null block.
    static IMP fromBlock(const Block& block);

    Implementation(std::shared_ptr<const detail::Callable> callable, bool fromBlock);

    bool isFromBlock() const noexcept { return fromBlock_; }
    /// The block behind a block-made implementation, until it is removed.
    Block block() const;
    /// Releases the block; false when this is not a block-made
    /// implementation or its block is already gone.
    bool removeBlock();
    /// The closure to call, or null after the block was removed.
    std::shared_ptr<const detail::Callable> callable() const;
    /// The encoding of the signature it was made for.
    std::string typeEncoding() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const detail::Callable> callable_;
    bool fromBlock_;
};

/// makeIMP<void(int)>([](Object& self, int n) { ... }): a plain implementation.
template <class Sig, class F>
IMP makeIMP(F&& f) {
    return Implementation::make<Sig>(std::forward<F>(f));
}

IMP imp_implementationWithBlock(const Block& block);
/// The block behind the implementation, or a null block.
Block imp_getBlock(const IMP& imp);
bool imp_removeBlock(const IMP& imp);

namespace detail {
/// The closure of `imp` if it can be called with `signature`; otherwise a
/// fatal error (null implementation, removed block, wrong signature).
std::shared_ptr<const Callable> checkedCallable(const IMP& imp, const std::type_info& signature);
}  // namespace detail

/// Calls an implementation with the receiver and the arguments. The message
/// signature must be the one the implementation was made for.
template <class Sig, class... Args>
typename detail::MessageTraits<Sig>::Result callIMP(const IMP& imp, Object& self, Args&&... args) {
    auto callable = detail::checkedCallable(imp, typeid(Sig));
    return static_cast<const detail::CallableOf<Sig>&>(*callable).function()(self, std::forward<Args>(args)...);
}

}  // namespace platform::objc
