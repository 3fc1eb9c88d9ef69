#pragma once
// The emitting side every subject shares. `Core` derives from SubjectCore<T>
// and adds what the subject keeps: store(value), run under the lock for each
// value, and replay(observer, stopped), run under the lock for each new
// subscriber before it is registered.
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rx/Observable.hpp"
#include "platform/rx/detail/SubjectCore.hpp"

namespace platform::rx::detail {

template <class T, class Core>
class SubjectBase : public Observable<T> {
public:
    void onNext(const T& value) const { next(core_, value); }
    void onNext() const
        requires std::same_as<T, Unit>
    {
        onNext(Unit{});
    }
    void onError(std::exception_ptr error) const { core_->terminate(std::move(error)); }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    void onError(E&& error) const {
        onError(std::make_exception_ptr(std::forward<E>(error)));
    }
    void onCompleted() const { core_->terminate(nullptr); }

    /// An observer feeding this subject (every event kind).
    Observer<T> asObserver() const {
        auto core = core_;
        return Observer<T>([core](const T& v) { next(core, v); }, SubjectCoreBase::errorInput(core),
                           SubjectCoreBase::completionInput(core));
    }

    bool hasObservers() const { return core_->hasObservers(); }

    /// Whether both handles are the same subject.
    friend bool operator==(const SubjectBase& a, const SubjectBase& b) { return a.core_ == b.core_; }

protected:
    explicit SubjectBase(std::shared_ptr<Core> core)
        : Observable<T>([core](const Observer<T>& observer) {
              std::shared_ptr<SubjectCore<T>> base = core;
              return SubjectCore<T>::subscribe(base, observer, [&core](const Observer<T>& o, bool stopped) {
                  core->replay(o, stopped);
              });
          }),
          core_(std::move(core)) {}

    const std::shared_ptr<Core>& core() const { return core_; }

private:
    static void next(const std::shared_ptr<Core>& core, const T& value) {
        core->next(value, [&] { core->store(value); });
    }

    std::shared_ptr<Core> core_;
};

}  // namespace platform::rx::detail
