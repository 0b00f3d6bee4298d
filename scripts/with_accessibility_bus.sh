#!/usr/bin/env bash
# Runs a command as it runs on a desktop with a screen reader: its own D-Bus session with the
# accessibility bus (AT-SPI) started, and an X server of its own (Xvfb), so Qt publishes the
# roles and names of the terminal's controls there.
# Usage: with_accessibility_bus.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [[ "${TAVELO_IN_ACCESSIBILITY_SESSION:-}" != 1 ]]; then
    command -v dbus-run-session >/dev/null && command -v xvfb-run >/dev/null || {
        echo "with_accessibility_bus: dbus-run-session and xvfb-run are needed" >&2
        exit 77
    }
    export TAVELO_IN_ACCESSIBILITY_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

launcher=/usr/libexec/at-spi-bus-launcher
[[ -x "$launcher" ]] || { echo "with_accessibility_bus: $launcher is missing (at-spi2-core)" >&2; exit 77; }
"$launcher" &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true' EXIT

# The accessibility bus is up once org.a11y.Bus answers on the session bus (at most 20 s).
for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; then
        break
    fi
    sleep 0.2
done

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1400x900x24" "$@"
