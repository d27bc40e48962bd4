#!/bin/bash
# The man page of quorvane-db lists the same commands, with the same arguments, as the tool's
# own --help, so that neither can change without the other.
# Usage: man_page_matches_help.sh QUORVANE_DB MAN_PAGE
set -euo pipefail
tool=$1
page=$2

# "  create DESCRIPTION.json FILE    write a new ..." -> "create DESCRIPTION.json FILE"
from_help=$("$tool" --help | sed -n '/^Commands:/,/^$/p' | grep '^  ' |
            sed -E 's/^  +//; s/ {2,}.*$//' | sort)
# '.BI create " DESCRIPTION.json FILE"' -> "create DESCRIPTION.json FILE"
from_page=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' "$page" | grep '^\.BI ' |
            sed -E 's/^\.BI ([^ ]+) "(.*)"$/\1\2/; s/\\-/-/g' | sort)

[[ -n $from_help ]] || { echo "no commands in '$tool --help'"; exit 1; }
if [[ $from_help != "$from_page" ]]; then
  echo "the commands of $page differ from '$tool --help' (< help, > man page):"
  diff <(echo "$from_help") <(echo "$from_page") || true
  exit 1
fi
echo "$(wc -l <<<"$from_help") commands agree"
