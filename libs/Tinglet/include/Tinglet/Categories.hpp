#pragma once
// The monitoring library's own category tree, "tinglet_meta", and the
// builders of the events it reports about itself. Each builder returns a
// finished record (identity and time filled in), with the meta entries of
// the info providers and its own entries set over them.
#include <exception>
#include <optional>
#include <vector>

#include "Tinglet/DebugEventCategory.hpp"
#include "Tinglet/RequestExecutor.hpp"
#include "Tinglet/ThrowingOperation.hpp"

namespace tinglet {

struct Categories {
    struct SendNextBatch {
        std::string category = "send_next_batch";
        SimpleCategory failed{"failed"};
    };
    struct Setup {
        std::string category = "setup";
        SimpleCategory failed{"failed"};
        SimpleCategory completed{"completed"};
    };
    struct Network {
        std::string category = "network";
        SendNextBatch sendNextBatch;
        Setup setup;
        SimpleCategory generic{"generic"};
    };
    struct FileSystem {
        std::string category = "file_system";
        SimpleCategory generic{"generic"};
        SimpleCategory searchingFiles{"searching_files"};
        SimpleCategory writingProcessID{"writing_process_id"};
        SimpleCategory addingEvent{"adding_event"};
        SimpleCategory sendingNextBatch{"sending_next_batch"};
    };

    std::string category = "tinglet_meta";
    Network network;
    FileSystem fileSystem;
};

/// The process-wide root path over the tree (made once, on first use).
const CategoriesPathUpTo<Categories>& rootCategoriesPath();

/// A leaf of the file-system group.
using FileSystemLeaf = SimpleCategory Categories::FileSystem::*;

DebugEventWithMetadata networkFailureEvent(platform::Date now, const std::exception_ptr& error,
                                           const IDGenerator& idGenerator, const InfoProviders& infoProviders,
                                           double requestDuration);
DebugEventWithMetadata storagePathsFailureEvent(const std::exception_ptr& error, platform::Date now,
                                                const IDGenerator& idGenerator, const InfoProviders& infoProviders);
DebugEventWithMetadata fileSystemFailureEvent(const std::exception_ptr& error, FileSystemLeaf leaf,
                                              const ThrowingOperation::Environment& environment);
DebugEventWithMetadata sendNextBatchFailureEvent(platform::Date now, std::int64_t batchSize,
                                                 const RequestExecutor::Error& error, const IDGenerator& idGenerator,
                                                 double requestDuration, const InfoProviders& infoProviders);
DebugEventWithMetadata setupFailedEvent(const std::exception_ptr& error,
                                        const ThrowingOperation::Environment& environment,
                                        std::optional<double> requestDuration);
DebugEventWithMetadata setupCompletedEvent(const std::vector<std::exception_ptr>& rulesErrors,
                                           const ThrowingOperation::Environment& environment, double requestDuration);

}  // namespace tinglet
