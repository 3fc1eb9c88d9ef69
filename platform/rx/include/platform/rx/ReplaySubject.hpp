#pragma once
// A subject that keeps the last `bufferSize` values and hands them to each
// new subscriber before later events. Its terminal event ends it for good:
// later values are dropped, and a new subscriber receives the kept values
// followed by that same terminal event. Copies share one subject.
#include <cstddef>
#include <deque>
#include <memory>

#include "platform/rx/detail/SubjectBase.hpp"

namespace platform::rx {

namespace detail {
template <class T>
struct ReplayCore : SubjectCore<T> {
    explicit ReplayCore(std::size_t size) : bufferSize(size) {}
    void store(const T& value) {
        if (bufferSize == 0) {
            return;
        }
        buffer.push_back(value);
        while (buffer.size() > bufferSize) {
            buffer.pop_front();
        }
    }
    void replay(const Observer<T>& observer, bool) {
        for (const auto& value : buffer) {
            observer.onNext(value);
        }
    }
    std::size_t bufferSize;
    std::deque<T> buffer;
};
}  // namespace detail

template <class T>
class ReplaySubject : public detail::SubjectBase<T, detail::ReplayCore<T>> {
public:
    explicit ReplaySubject(std::size_t bufferSize)
        : detail::SubjectBase<T, detail::ReplayCore<T>>(std::make_shared<detail::ReplayCore<T>>(bufferSize)) {}
    static ReplaySubject create(std::size_t bufferSize) { return ReplaySubject(bufferSize); }
};

}  // namespace platform::rx
