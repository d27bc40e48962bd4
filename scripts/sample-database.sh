#!/usr/bin/env bash
# Creates the sample database, whose ads and rooms are the demo pages in data/demo, at
# DATABASE (which must not exist yet; a database that appears meanwhile wins).
#   scripts/sample-database.sh QUORVANE_DB DATABASE
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quorvane_db=$1
database=$2

demo="$root/data/demo"
# The path goes into file:// URLs inside JSON text: percent-encode what a URL cannot carry
# as it is, then escape what JSON would read otherwise.
demo_url=${demo//%/%25}
demo_url=${demo_url// /%20}
demo_url=${demo_url//#/%23}
demo_url=${demo_url//\?/%3F}
bs='\' dq='"'
demo_json=${demo_url//"$bs"/"$bs$bs"}
demo_json=${demo_json//"$dq"/"$bs$dq"}
description=$(<"$root/data/sample-database.json")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "${description//@DEMO@/"$demo_json"}" >"$tmp/sample.json"
"$quorvane_db" create "$tmp/sample.json" "$tmp/Tessaly.mdb"
mkdir -p "$(dirname "$database")"
mv -n "$tmp/Tessaly.mdb" "$database"
