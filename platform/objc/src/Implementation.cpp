/*
 * Wraps a callable so that it can be shared as an IMP and, when it came from a block, handed back
 * or released later. Calls go through checkedCallable, which compares the stored signature with
 * the one the caller expects before anything runs. The mutex guards the callable pointer, the one
 * part that changes after construction.
 */
#include "platform/objc/Implementation.hpp"

#include <cxxabi.h>
#include <fmt/core.h>

#include <cstdlib>

#include "platform/core/Fatal.hpp"

namespace platform::objc {
namespace {

std::string readableTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is freed here once out holds a copy;
    // freeing null after a failure does nothing.
    std::free(demangled);
    return out;
}

}  // namespace

Implementation::Implementation(std::shared_ptr<const detail::Callable> callable, bool fromBlock)
    : callable_(std::move(callable)), fromBlock_(fromBlock) {}

IMP Implementation::fromBlock(const Block& block) {
    if (!block) return nullptr;
    return std::make_shared<Implementation>(block.callable(), true);
}

Block Implementation::block() const {
    if (!fromBlock_) return {};
    std::lock_guard lock(mutex_);
    return callable_ ? Block(callable_) : Block{};
}

// Succeeds once per block-made implementation: the second call finds the callable gone and returns
// false.
bool Implementation::removeBlock() {
    if (!fromBlock_) return false;
    std::shared_ptr<const detail::Callable> released;  // dropped outside the lock
    {
        std::lock_guard lock(mutex_);
        if (!callable_) return false;
        released = std::move(callable_);
    }
    return true;
}

// The returned copy shares ownership, so a callable fetched before removeBlock stays alive until
// its caller lets go of it.
std::shared_ptr<const detail::Callable> Implementation::callable() const {
    std::lock_guard lock(mutex_);
    return callable_;
}

std::string Implementation::typeEncoding() const {
    auto c = callable();
    return c ? c->typeEncoding() : std::string();
}

IMP imp_implementationWithBlock(const Block& block) { return Implementation::fromBlock(block); }

Block imp_getBlock(const IMP& imp) { return imp ? imp->block() : Block{}; }

bool imp_removeBlock(const IMP& imp) { return imp && imp->removeBlock(); }

namespace detail {

std::shared_ptr<const Callable> checkedCallable(const IMP& imp, const std::type_info& signature) {
    if (!imp) fatalError("objc: called a null implementation");
    auto callable = imp->callable();
    if (!callable) fatalError("objc: called an implementation whose block was removed");
    if (callable->signature() != std::type_index(signature)) {
        fatalError(fmt::format("objc: implementation of type {} called as {}",
                               readableTypeName(callable->signature().name()),
                               readableTypeName(signature.name())));
    }
    return callable;
}

}  // namespace detail
}  // namespace platform::objc
