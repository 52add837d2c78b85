#!/bin/sh
# Runs a program with a private PulseAudio server whose only output is a null sink, so that
# speech output can play on a machine without sound hardware. The server goes with the program.
dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/pulse" PULSE_STATE_PATH="$dir/state"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=0 \
  -L "module-null-sink sink_name=null" -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  >/dev/null 2>&1 &
pid=$!
export PULSE_SERVER="unix:$dir/native"
i=0
while [ ! -S "$dir/native" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
"$@"
rc=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$dir"
exit $rc
