#!/usr/bin/env bash
# Fails unless the QTest program TEST has exactly the test functions FUNCTIONS (one argument,
# separated by spaces), so that a function added to a test whose functions run as ctest cases
# of their own is not left out of them.
#   qtest_functions.sh TEST FUNCTIONS
set -u
listed=$(QT_QPA_PLATFORM=offscreen "$1" -functions 2>/dev/null | sed -n 's/()$//p' | sort)
expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort)
if [ -z "$listed" ] || [ "$listed" != "$expected" ]; then
  echo "FAIL: $1 has the test functions:" $listed
  echo "      but its ctest cases run:" $expected
  exit 1
fi
echo "PASS: every test function of $1 runs in one of its cases"
