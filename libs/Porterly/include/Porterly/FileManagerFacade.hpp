#pragma once
// The file operations the not-backed-up identifier file needs, over the
// platform's file manager (`FileManagerFacade::live()`), so tests can put a
// failing file system underneath. Failing calls throw the platform's error.
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/URL.hpp"

namespace porterly {

/// The app-group container the facade was asked for does not exist.
class FacadeError : public std::exception {
public:
    enum class Case { cannotRetrieveContainerURL };

    static FacadeError cannotRetrieveContainerURL() { return FacadeError(Case::cannotRetrieveContainerURL); }
    Case value() const noexcept { return case_; }
    const char* what() const noexcept override { return "FacadeError.cannotRetrieveContainerURL"; }
    friend bool operator==(const FacadeError& a, const FacadeError& b) noexcept { return a.case_ == b.case_; }

private:
    explicit FacadeError(Case c) : case_(c) {}
    Case case_;
};

class FileManagerFacade {
public:
    using Attributes = std::map<std::string, std::string>;

    virtual ~FileManagerFacade() = default;

    virtual bool fileExists(const std::string& path) const = 0;
    virtual void removeItem(const std::string& path) const = 0;
    /// `url(for:in:appropriateFor:create:)` in the user domain.
    virtual platform::URL url(platform::SearchPathDirectory directory, const std::optional<platform::URL>& appropriateFor,
                              bool create) const = 0;
    virtual void createDirectory(const std::string& path, bool withIntermediateDirectories,
                                 const std::optional<Attributes>& attributes) const = 0;
    /// Whether the file was created.
    virtual bool createFile(const std::string& path, const std::optional<platform::Data>& contents,
                            const std::optional<Attributes>& attributes) const = 0;
    /// The app group's shared container; throws FacadeError when there is none.
    virtual platform::URL containerURL(const std::string& securityApplicationGroupIdentifier) const = 0;
    /// Marks the file at the path as excluded from backups.
    virtual void excludeFromBackup(const std::string& path) const = 0;

    /// Over the given platform file manager (the default one when none).
    static std::shared_ptr<FileManagerFacade> live(std::shared_ptr<platform::FileManager> fileManager = nullptr);
};

}  // namespace porterly
