#pragma once
// The paging row at the end of a list of recordings: only a turning sync
// indicator, shown while the next page is asked for. Loaded from the
// interface file "SyncTableViewCell" (tables register it under "sync"; see
// `registerRecordingsListInterfaceFiles`); it spins as soon as it is
// loaded. Its owner starts it when the row is about to show and stops it
// (a 0.2 s fade, then hidden) when the row has left. Main thread only.
#include <memory>
#include <string_view>

#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace quorvo::recordings {

class SyncTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view nibName = "SyncTableViewCell";
    static constexpr std::string_view reuseIdentifier = "sync";

    using TableViewCell::TableViewCell;

    /// The indicator of the interface file.
    std::weak_ptr<ui::SyncIndicatorView> syncIndicator;

    void awakeFromNib() override;
    /// Starts the rotation unless it runs.
    void startAnimating();
    /// Fades the indicator out and stops it.
    void stopAnimating();
};

/// Registers "SyncTableViewCell" unless it is registered.
void registerRecordingsListInterfaceFiles();

}  // namespace quorvo::recordings
