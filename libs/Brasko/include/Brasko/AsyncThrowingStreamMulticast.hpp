#pragma once
// AsyncStreamMulticast whose subscriber streams can end with an error: when
// the base throws, every subscriber registered at that moment receives the
// elements delivered so far and then that error; a base that ends normally
// ends every registered subscriber without an error. Otherwise the same rules
// as AsyncStreamMulticast. Hold it in a std::shared_ptr (std::make_shared).
#include "Brasko/StreamMulticast.hpp"

namespace brasko {

template <AsyncSequence Base>
class AsyncThrowingStreamMulticast final : public StreamMulticast<Base, true> {
public:
    using StreamMulticast<Base, true>::StreamMulticast;
};

}  // namespace brasko
