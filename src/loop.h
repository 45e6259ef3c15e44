// The loop over problems: read one, report it, until the input is exhausted.
// The mode (prompting at a terminal, echo elsewhere) is decided once from
// the output stream, which stays the same for the whole run, and so is the
// pause: the one character read between an inverse report and its table.
// The loop is where the command line's settings meet the reader and the
// report.
#pragma once

#include <cstdio>

#include "arguments.h"
#include "input.h"

namespace gcnav {

// Returns the status that ended the run: ReadStatus::run_ends when all went
// well; input_cut_short when the input ended in the middle of a problem;
// input_unreadable when a read failed (said on standard error here);
// problems_left_out when problems with errors were left out; run_stopped
// when a missing spare line under --strict stopped the run.
// `routes` (null for none) receives every problem as a route.
// Messages name the input as settings.input_file, or standard input.
struct Routes;
ReadStatus solve_problems_with(const Settings& settings, Routes* routes, std::FILE* in,
                               std::FILE* out, OutputMode mode);
// The same with a reader set up by the caller.
ReadStatus solve_problems_by(Reader* reader, const Settings& settings, Routes* routes);

// A reader of `in` for a run with these settings; `input_name` (escaped
// already, or null for standard input) must outlive it.
Reader reader_for(const Settings& settings, std::FILE* in, std::FILE* out,
                  OutputMode mode, const char* input_name);

// The plain calculator in one call: reports one problem on the sphere,
// reading the pause from `in` between an inverse report and its table.
void report_solution(NavProblem* problem, std::FILE* in, std::FILE* out);

}  // namespace gcnav
