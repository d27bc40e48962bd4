// What a test does when something it needs (a fixture, an independent reader, a tool) is
// absent: skip with a visible message on a developer's machine, fail under CI=true, where the
// project's own scripts install everything.
#pragma once

#include <gtest/gtest.h>

namespace quorvane::testing {

// True when the environment says CI=true.
bool InCi();

}  // namespace quorvane::testing

#define QUORVANE_SKIP_OR_FAIL(message)                  \
  do {                                                  \
    if (::quorvane::testing::InCi()) FAIL() << message; \
    GTEST_SKIP() << message;                            \
  } while (false)
