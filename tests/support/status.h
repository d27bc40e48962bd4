// Assertions on a jet::Status that show its message when it is not OK.
#pragma once

#include <gtest/gtest.h>

#include "core/data/jet/status.h"

#define EXPECT_OK(expr)                        \
  do {                                         \
    const ::quorvane::jet::Status _s = (expr); \
    EXPECT_TRUE(_s.ok()) << _s.message();      \
  } while (0)
#define ASSERT_OK(expr)                        \
  do {                                         \
    const ::quorvane::jet::Status _s = (expr); \
    ASSERT_TRUE(_s.ok()) << _s.message();      \
  } while (0)
