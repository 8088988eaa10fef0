// Drawing the chart with gnuplot: the program goes to gnuplot's standard input and the picture
// comes back on its standard output, so no file name and nothing from a log is ever part of
// what gnuplot runs, and no temporary file is needed.
#pragma once

#include <string>

namespace visits {

enum class ChartResult { kDrawn, kNoGnuplot, kFailed };

// Runs gnuplot (found on PATH) on `program`; the PNG in `png`, or the reason in `error`.
ChartResult RunGnuplot(const std::string& program, std::string& png, std::string& error);

}  // namespace visits
