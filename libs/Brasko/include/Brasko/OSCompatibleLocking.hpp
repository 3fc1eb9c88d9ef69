#pragma once
// The lock protocol of the core library: the platform's locking messages
// (lock, unlock) together with tryLock, which takes the lock when it is free
// without blocking and reports whether it did.
#include "platform/concurrency/NSLocking.hpp"

namespace brasko {

class OSCompatibleLocking : public platform::NSLocking {};

}  // namespace brasko
