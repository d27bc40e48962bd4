// Runs a program as a child process for the reliability tests: with a deadline (a hang is a
// failure, never a stuck test), extra environment variables, and what the kernel says about
// how it ended and how much memory it took.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::reliability {

struct ChildResult {
  bool exited = false;  // ended by exit(); exit_code is then valid
  int exit_code = -1;
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // killed by us at the deadline
  long max_rss_kb = 0;     // peak resident set size (getrusage of the child)
  std::string out;
  std::string err;
};

// Runs argv (argv[0] a path) with `env` ("NAME=value" each) added to this process's
// environment, standard input /dev/null. Killed with SIGKILL after `deadline`.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Starts argv with standard input, output and error on /dev/null and returns its PID; the
// caller waits for it. -1 if fork fails.
pid_t SpawnQuiet(const std::vector<std::string>& argv);

// The whole file; empty if it cannot be read.
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// True when the environment says CI=true: what a test needs must then be there.
bool InCi();

}  // namespace quorvane::reliability

// Skips with a visible message, or fails under CI=true.
#define RELIABILITY_SKIP_OR_FAIL(message)                   \
  do {                                                      \
    if (::quorvane::reliability::InCi()) FAIL() << message; \
    GTEST_SKIP() << message;                                \
  } while (false)
