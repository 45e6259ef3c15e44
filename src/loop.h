// The loop over problems: read one, report it, until the input is exhausted.
// The mode (prompting at a terminal, echo elsewhere) is decided once from
// the output stream, which stays the same for the whole run, and so is the
// pause: the one character read between an inverse report and its table.
#pragma once

#include <cstdio>

#include "arguments.h"
#include "input.h"

namespace gcnav {

// Returns the status that ended the run: ReadStatus::run_ends, or
// ReadStatus::input_cut_short when the input ended in the middle of a problem.
ReadStatus solve_problems(std::FILE* in, std::FILE* out);
ReadStatus solve_problems_in_mode(std::FILE* in, std::FILE* out, OutputMode mode);
// With options: `routes` (null for none) receives every problem as a route.
struct Routes;
ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode);

}  // namespace gcnav
