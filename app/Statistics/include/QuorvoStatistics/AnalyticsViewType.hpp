#pragma once
// Which calls the statistics count: every recorded call, or only those that
// have a transcription.
namespace quorvo::statistics {

enum class AnalyticsViewType { all, transcribed };

}  // namespace quorvo::statistics
