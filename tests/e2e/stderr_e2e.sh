#!/usr/bin/env bash
# What the program prints on stderr in a normal run: the agreement window, the web engine warm
# behind it, I DISAGREE.
#   stderr_e2e.sh CASE QUORVANE QUORVANE_DB DESCRIPTION
# CASE is one of:
#   quiet       no "qt.webenginecontext:" block of the engine's start (root's "Sandboxing
#               disabled by user." may stay)
#   user-rules  QT_LOGGING_RULES asks for that block: the user's rules win and it shows
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
description=$4

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

create_database "$description"
unset QT_LOGGING_RULES QT_LOGGING_CONF
[ "$case_name" = user-rules ] && export QT_LOGGING_RULES="qt.webenginecontext.info=true"
start_program
agreement=$(agreement_window) || exit 1
wait_for_warm_engine 60
click_disagree "$agreement"
wait_for_exit 30 || fail "the program did not end on I DISAGREE"
[ "$status" = 0 ] || fail "exit status $status after I DISAGREE"

case "$case_name" in
  quiet)
    ! grep -q '^qt\.webenginecontext:' "$work/program.log" ||
      fail "the web engine's informational block is on stderr"
    ;;
  user-rules)
    grep -q '^qt\.webenginecontext:' "$work/program.log" ||
      fail "QT_LOGGING_RULES asked for the web engine's block, which did not show"
    ;;
  *)
    fail "unknown case"
    ;;
esac

expect_nothing_left
echo "PASS ($case_name)"
