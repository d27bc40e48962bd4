// A program run as a child process by a test: standard input empty, what it prints kept, a
// deadline (a hang is a failure, never a stuck test), extra environment variables, and what the
// kernel says about how it ended and how much memory it took.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::testing {

struct ProcessResult {
  bool exited = false;     // ended by exit(); exit_code is then valid
  int exit_code = -1;      // 127 when the program could not be started
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // killed by us at the deadline
  long max_rss_kb = 0;     // peak resident set size (getrusage of the child)
  std::string out;
  std::string err;
};

// Generous: only a wait without a bound should ever reach it, on a busy machine too.
inline constexpr std::chrono::milliseconds kProcessDeadline = std::chrono::minutes(5);

// Runs argv (argv[0] looked up in PATH unless it holds a '/') with `env` ("NAME=value" each)
// added to this process's environment, standard input /dev/null. Killed with SIGKILL after
// `deadline`, and always waited for.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         std::chrono::milliseconds deadline = kProcessDeadline);

// Starts argv with standard input, output and error on /dev/null and returns its PID; the
// caller waits for it. -1 if it cannot be started.
pid_t SpawnQuiet(const std::vector<std::string>& argv);

}  // namespace quorvane::testing
