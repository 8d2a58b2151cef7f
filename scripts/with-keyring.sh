#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring whose files live in a temporary folder, so tests
# never touch the user's own keyring. Expects to run inside a D-Bus session.
set -euo pipefail
KEYRING_HOME=$(mktemp -d)
cleanup() {
    if [ -n "${GNOME_KEYRING_PID:-}" ]; then
        kill "$GNOME_KEYRING_PID" 2>/dev/null || true
    fi
    rm -rf "$KEYRING_HOME"
}
trap cleanup EXIT
eval "$(printf 'plenwick-test\n' | XDG_DATA_HOME="$KEYRING_HOME" XDG_RUNTIME_DIR="$KEYRING_HOME" \
    gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL
"$@"
