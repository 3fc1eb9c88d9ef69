#pragma once
// Task priorities. They are recorded and inherited by child tasks; the
// executors do not reorder work by them.
namespace platform {

enum class TaskPriority : unsigned char {
    background = 9,
    utility = 17,
    low = 17,
    medium = 21,
    high = 25,
    userInitiated = 25,
};

}  // namespace platform
