#!/usr/bin/env bash
# A blind user with the real screen reader: Debian's Orca, on the display that with_display.sh
# provides, on a private D-Bus session bus with the AT-SPI bus, speaking through a private
# speech-dispatcher whose only output module writes each utterance to a file (the transcript).
# Orca loads the program's Orca script from its private settings folder, as a user who runs
# the program from a build does. orca_transcript_check.py drives the keys and reads the
# transcript; request_log_server.mjs serves the pages (orca_pages/).
#   orca_e2e.sh PART QUORVANE QUORVANE_DB INSTRUCTIONS_HOST ORCA_SCRIPT_FOLDER
# PART is one of orca_transcript_check.py's parts: agreement, room, ads.
# Everything runs under a private HOME and XDG folders, so that it meets no other Orca or
# speech-dispatcher of this user, and every process it starts is ended by its PID.
set -u

part=$1
case_name=orca-$part
quorvane=$2
quorvane_db=$3
instructions_host=$4
orca_script=$5
here=$(dirname "${BASH_SOURCE[0]}")

source "$here/e2e_lib.sh"

python=/usr/bin/python3
missing=()
command -v orca >/dev/null || missing+=(orca)
command -v speech-dispatcher >/dev/null || missing+=(speech-dispatcher)
[ -x /usr/lib/speech-dispatcher-modules/sd_generic ] || missing+=("speech-dispatcher's generic module")
"$python" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  [ "${CI:-}" = true ] && fail "missing: ${missing[*]} (scripts/install-deps.sh test installs them)"
  echo "SKIP ($case_name): not installed: ${missing[*]}"
  exit 77
fi

# Private folders: nothing of the user's own settings, and no socket of another session.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Every service of this run carries a mark of its own, by which whatever is left is ended.
services_mark="quorvane-e2e-services-$$-$RANDOM"
service_processes() { processes_with "QUORVANE_E2E_SERVICES_MARK=$services_mark"; }
orca_pid=""
speech_pid=""
end_services() {
  local p
  for p in $orca_pid $speech_pid; do kill "$p" 2>/dev/null; done
  for _ in $(seq 50); do
    { [ -z "$orca_pid" ] || ! kill -0 "$orca_pid" 2>/dev/null; } && break
    sleep 0.1
  done
  for p in $(service_processes); do kill "$p" 2>/dev/null; done
  for _ in $(seq 50); do [ -z "$(service_processes)" ] && return 0; sleep 0.1; done
  return 1
}
show_logs() {
  echo "--- what Orca said ---" >&2
  cat "$work/spoken" >&2 2>/dev/null
  echo "--- Orca's output ---" >&2
  tail -n 20 "$work/orca.log" >&2 2>/dev/null
  # Orca's own debug log, for a look by hand.
  if [ -n "${QUORVANE_E2E_KEEP_ORCA_LOG:-}" ]; then cp "$work/orca-debug.log" "$QUORVANE_E2E_KEEP_ORCA_LOG"; fi
}
trap 'end_services; cleanup' EXIT

QUORVANE_E2E_SERVICES_MARK=$services_mark dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" \
  >"$work/bus.log" 2>&1 &
for _ in $(seq 100); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
[ -s "$work/bus-address" ] || fail "the private session bus did not start: $(cat "$work/bus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
unset AT_SPI_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY

# speech-dispatcher with one output module, the generic one, whose command appends the text
# of each utterance as a line to the transcript (no sound device: ALSA's null one).
mkdir -p "$work/speech/modules"
cat >"$work/speech/speechd.conf" <<CONF
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "transcript" "sd_generic" "transcript.conf"
DefaultModule transcript
LanguageDefaultModule "en" "transcript"
CONF
cat >"$work/speech/modules/transcript.conf" <<CONF
GenericExecuteSynth "{ printf '%s' \'\$DATA\' | tr '\\\\n' ' '; echo; } >> $work/spoken"
AddVoice "en" "MALE1" "transcript"
GenericLanguage "en" "en" "utf-8"
CONF
: >"$work/spoken"
speech_socket="$XDG_RUNTIME_DIR/speech.sock"
QUORVANE_E2E_SERVICES_MARK=$services_mark speech-dispatcher --run-single --timeout 0 --config-dir "$work/speech" \
  --communication-method unix_socket --socket-path "$speech_socket" --log-dir "$work" \
  >"$work/speech.log" 2>&1 &
speech_pid=$!
export SPEECHD_ADDRESS="unix_socket:$speech_socket"
for _ in $(seq 100); do [ -S "$speech_socket" ] && break; sleep 0.1; done
[ -S "$speech_socket" ] || fail "speech-dispatcher did not start: $(cat "$work/speech.log")"

# Orca, with the program's script where Orca looks in its settings folder.
orca_folder="$work/orca"
mkdir -p "$orca_folder/orca-scripts"
cp -r "$orca_script" "$orca_folder/orca-scripts/quorvane"
QUORVANE_E2E_SERVICES_MARK=$services_mark "$python" "$here/orca_launcher.py" --user-prefs "$orca_folder" \
  --debug-file "$work/orca-debug.log" >"$work/orca.log" 2>&1 &
orca_pid=$!
wait_until 60 "Orca did not start (said: $(tr '\n' ' ' <"$work/spoken"))" \
  grep -qx 'Screen reader on\.' "$work/spoken"

# Ads of 8 s give the banner's checks time to read an ad; the ads part listens through six
# rotations, so after a first ad long enough to move the focus into the chat view its ads are
# short.
ads='{"url": "http://ads.quorvane.test/ad1.html", "seconds": 8},
    {"url": "http://ads.quorvane.test/ad2.html", "seconds": 8}'
if [ "$part" = ads ]; then
  ads='{"url": "http://ads.quorvane.test/ad1.html", "seconds": 7}'
  for n in 2 1 2 1 2 1; do
    ads+=$',\n    {"url": "http://ads.quorvane.test/ad'$n'.html", "seconds": 2}'
  done
fi
cat >"$work/description.json" <<JSON
{
  "agreement": "Be kind in the rooms.\r\nThe ads pay for them.",
  "accepted": false,
  "ads": [
    $ads
  ],
  "rooms": [
    {"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"},
    {"name": "Reading Garden", "url": "http://rooms.quorvane.test/garden.html"}
  ]
}
JSON
create_database "$work/description.json"
QUORVANE_TEST_PAGES="$here/orca_pages" start_request_server document
start_program

# The checker's own limit lies above the sum of its waits; timeout ends it by its PID.
if ! timeout 400 "$python" "$here/orca_transcript_check.py" "$part" "$pid" "$work/spoken" \
  "$work/requests"; then
  show_logs
  fail "the transcript checks failed"
fi

main=$(find_window 10 'Quorvane - Version 1\.0') || fail "the main window is not on screen"
close_main_window
end_services || fail "the screen reader's services did not end"
echo "PASS ($case_name)"
