#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (the Secret Service),
# with HOME and the XDG folders in a throw-away folder, so keychain tests never touch a real keyring.
# Example: scripts/run_with_keyring.sh ctest --test-dir build -R test_keychain_secure_store --output-on-failure
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi
for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_with_keyring: $tool not found (Debian: dbus, gnome-keyring)" >&2
        exit 2
    fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavelo-keyring.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# Tests that need the keyring fail here instead of skipping.
export TAVELO_EXPECT_KEYRING=1

# The daemon's own output (its environment lines) would mix with the command's.
dbus-run-session -- sh -c 'echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' sh "$@"
