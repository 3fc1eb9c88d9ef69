#pragma once
// The fixed texts with which the library stops the process on programmer
// misuse.
#include <string_view>

namespace frittel {

/// Creating a view or controller of the library from an archive.
inline constexpr std::string_view kInitCoderMessage = "init(coder:) has not been implemented";
/// Diffing a source that has sections.
inline constexpr std::string_view kSectionsDiffMessage = "Diff not implemented for `SourceWithSections`";
/// A plain data source asked for a header or footer.
inline constexpr std::string_view kSupplementaryMessage = "Subclass this class to handle supplementary views";
/// A visible cell of another type at an updated position.
inline constexpr std::string_view kWrongCellTypeMessage = "Wrong Cell type";

}  // namespace frittel
