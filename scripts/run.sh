#!/usr/bin/env bash
# Installs the dependencies, builds the terminal against the reference backend on loopback, and
# starts the backend, three virtual printers and the terminal. Everything listens on 127.0.0.1.
# Each run starts afresh: the backend from its demo restaurant, the terminal unpaired.
# Ctrl+C, SIGTERM or closing the terminal's window stops everything this script started.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
build=${TAVELO_BUILD_DIR:-build-demo}
backend_port=${TAVELO_DEMO_PORT:-8080}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVELO_BASE_URL="http://127.0.0.1:${backend_port}" -DTAVELO_BUILD_TESTS=OFF -DTAVELO_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target tavelo reference_backend virtual_printer

out=${TAVELO_DEMO_DIR:-$PWD/demo-output}
mkdir -p "$out"

# Every program runs in a session of its own, so stopping it reaches what it started in turn
# (the terminal's virtual X server, D-Bus session and keyring daemon).
groups=()
start() {
    setsid "$@" &
    groups+=("$!")
}
cleanup() {
    trap - EXIT INT TERM
    local group
    for group in "${groups[@]}"; do
        kill -TERM -- "-$group" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start "$build/tools/reference_backend/reference_backend" --port "$backend_port" --quiet
for printer in "Cuisine 9101 576" "Bar 9102 384" "Caisse 9103 576"; do
    read -r name port width <<<"$printer"
    rm -rf "${out:?}/$name" "$out/$name.mode"
    mkdir -p "$out/$name"
    start "$build/tools/virtual_printer/virtual_printer" --port "$port" --width "$width" --name "$name" --out "$out/$name" \
        --mode-file "$out/$name.mode"
done
# A Bluetooth (serial) printer: a pseudo-terminal behind $out/rfcomm0, as a paired printer's
# serial port looks on Linux.
rm -rf "${out:?}/Comptoir"
mkdir -p "$out/Comptoir"
start "$build/tools/virtual_printer/virtual_printer" --serial "$out/rfcomm0" --width 384 --name Comptoir \
    --out "$out/Comptoir"
# The backend takes connections once it listens (waited for at most about 10 seconds).
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/${backend_port}") 2>/dev/null && break
    sleep 0.2
done

cat <<TEXT

Tavelo demo
  Backend:   http://127.0.0.1:${backend_port} (reference backend, demo restaurant "Café Atlas")
  Printers:  Cuisine 127.0.0.1:9101, Bar 127.0.0.1:9102, Caisse 127.0.0.1:9103
             (each ticket is written as PNG and text under $out/<printer>/)
             and a Bluetooth (serial) printer, Comptoir: in Profil, Imprimante d'étiquettes,
             choose Bluetooth, type $out/rfcomm0 as the address, then
             "Tester cette imprimante"; its tickets land under $out/Comptoir/
  Pairing:   the terminal shows a six-character code; confirm it with
             curl -X POST http://127.0.0.1:${backend_port}/admin/pairings/<CODE>/confirm
  Sign in:   PIN 1111 (manager), 2222 (waiter), 3333 (cashier)
             or gerance@cafe-atlas.test / atlas-demo
  First order: Table 3, a "Café noir" (tick "Double") and a "Tajine de poulet aux olives",
             Panier, Envoyer: the kitchen and bar tickets appear under $out/Cuisine and
             $out/Bar. Then Encaisser, Espèces: the receipt appears under $out/Caisse.
  Bad day:   a printer runs out of paper with  echo paper-end > $out/Cuisine.mode
             and is given paper again with      echo accept > $out/Cuisine.mode
             (also cover-open, paper-near-end, no-status, keep-open; see
             tools/virtual_printer/README.md)
  Stop:      Ctrl+C here, or close the terminal's window.

TEXT

# The demo terminal keeps its credentials in a keyring of its own (password "demo") under the
# demo folder, in a private D-Bus session, so it neither touches nor waits on the user's keyring.
# Its folder is emptied at every start: the backend forgets pairings when it stops, so the
# terminal starts unpaired (and without orders queued against the previous run's backend).
demo_home="$out/terminal-home"
rm -rf "$demo_home"
mkdir -p "$demo_home"
terminal=(env HOME="$demo_home" XDG_DATA_HOME="$demo_home/.local/share" XDG_CONFIG_HOME="$demo_home/.config"
    XDG_CACHE_HOME="$demo_home/.cache"
    dbus-run-session -- sh -c 'echo -n demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"'
    sh "$build/src/host/tavelo" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the terminal in a virtual X server (xvfb-run)."
    terminal=(xvfb-run -a -s "-screen 0 1400x900x24" "${terminal[@]}")
fi
start "${terminal[@]}"
# Waiting in the background lets the traps run as soon as a signal arrives.
wait "${groups[-1]}" || true
