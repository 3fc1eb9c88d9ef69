#pragma once
// The base of the screens' view models: three streams through which a view
// model reports activity and errors to its screen. The base sends nothing;
// derived view models send and their screens subscribe (keeping the
// subscriptions in their dispose bag). Nothing completes the subjects.
#include <string>

#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::ui {

class BaseViewModel {
public:
    BaseViewModel() = default;
    virtual ~BaseViewModel() = default;
    BaseViewModel(const BaseViewModel&) = delete;
    BaseViewModel& operator=(const BaseViewModel&) = delete;

    /// A long operation started.
    platform::rx::PublishSubject<platform::rx::Unit> onStartedActivity;
    /// That operation ended.
    platform::rx::PublishSubject<platform::rx::Unit> onEndedActivity;
    /// A message for the screen to show.
    platform::rx::PublishSubject<std::string> onError;
};

}  // namespace quorvo::ui
