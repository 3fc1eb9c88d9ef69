#pragma once
// A key for queue-specific values (DispatchQueue::setSpecific). Each key
// object is distinct; keep it alive as long as values are stored under it.
namespace platform {

template <class T>
class DispatchSpecificKey {
public:
    DispatchSpecificKey() = default;
    DispatchSpecificKey(const DispatchSpecificKey&) = delete;
    DispatchSpecificKey& operator=(const DispatchSpecificKey&) = delete;
};

}  // namespace platform
