#pragma once
// Reads and writes the not-backed-up copy of the identifier
// "not_backuppable_keychain_file_id": a small file excluded from backups.
#include <string>

namespace porterly {

class PorterlyFileManager {
public:
    virtual ~PorterlyFileManager() = default;

    /// The file's path; throws what the folder provider throws.
    virtual std::string notBackuppableIdFilePath() const = 0;
    /// The identifier text; throws the path's error, and Error::failedToRetrieveId
    /// when the file cannot be read.
    virtual std::string readNotBackuppableId() const = 0;
    /// Stores the text; throws the path's error and the backup exclusion's error.
    virtual void writeNotBackuppableId(const std::string& identifier) const = 0;
};

}  // namespace porterly
