/*
 * Formats axis values as whole numbers, with halves rounded to even.
 */
#include "QuorvoStatistics/YAxisValueFormatter.hpp"

namespace quorvo::statistics {

YAxisValueFormatter::YAxisValueFormatter() { formatter.setNumberStyle(platform::NumberFormatter::Style::none); }

}  // namespace quorvo::statistics
