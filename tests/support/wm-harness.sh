# Sourced by the window-manager tests (tests/wm/) and scripts/screenshots: a virtual X server
# (Xvfb) with a real window manager (openbox) and a tray (trayer), the router simulator, and a
# copy of the built monitor in a folder of its own; then questions about its windows answered by
# xprop and xwininfo, as a desktop sees them.
#
#   source tests/support/wm-harness.sh
#   wm_begin BUILD_DIR             scratch folder, clean-up at exit
#   wm_start_desktop [SIZE] [tray] Xvfb + openbox (+ trayer with "tray")
#   wm_start_simulator             the router simulator on a free loopback port
#   wm_write_settings TRAY         a complete settings file, the tray icon on (1) or off (0)
#   wm_start_bus [tray]            a private session bus (with "tray": a StatusNotifierWatcher)
#   wm_start_monitor [ARGS...]     the monitor on the virtual display
#   wm_main_window [SECONDS]       waits for the main window and prints its id
#
# Every helper fails the script (wm_fail) with what it saw; wm_check records a failed
# expectation and goes on (wm_check_soon after waiting for it a while), and wm_end reports them all (and fails on Qt's warning of a window
# mapped behind its back). CORVALINK_WM_KEEP=1 keeps the scratch folder (logs, settings,
# screenshots) for a look afterwards.

wm_pids=()
wm_failures=0

wm_say() { echo "${wm_name:-wm}: $*"; }
wm_fail() {
    echo "${wm_name:-wm}: $*" >&2
    exit 1
}

wm_cleanup() {
    local pid
    for pid in "${wm_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${wm_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${CORVALINK_WM_KEEP:-}" ]; then
        wm_say "kept $wm_scratch"
    else
        rm -rf "$wm_scratch"
    fi
}

# Waits up to $2 seconds for the command $1 to succeed.
wm_wait_until() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

wm_begin() { # build folder
    wm_build=$(realpath "$1")
    wm_program_built="$wm_build/ui/program/corvalink"
    wm_simulator="$wm_build/tools/routersim/corvalink-routersim"
    wm_settings_tool="$wm_build/tools/demosettings/corvalink-demo-settings"
    local file
    for file in "$wm_program_built" "$wm_simulator" "$wm_settings_tool"; do
        [ -x "$file" ] || wm_fail "$file is missing; build first"
    done
    local tool
    for tool in Xvfb openbox trayer xprop xwininfo xdotool; do
        command -v "$tool" >/dev/null || wm_fail "$tool is missing (scripts/setup installs it)"
    done
    wm_scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvalink-wm.XXXXXX")
    trap wm_cleanup EXIT
    mkdir -p "$wm_scratch/runtime" "$wm_scratch/config" "$wm_scratch/program"
    chmod 700 "$wm_scratch/runtime"
    cp "$wm_program_built" "$wm_scratch/program/corvalink"
    wm_program="$wm_scratch/program/corvalink"
    export XDG_RUNTIME_DIR="$wm_scratch/runtime"
    # The monitor's log-on entry, if it writes one, stays in the scratch folder.
    export XDG_CONFIG_HOME="$wm_scratch/config"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

wm_start_desktop() { # [WIDTHxHEIGHT] [tray]
    local size=${1:-1024x768}
    Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp >"$wm_scratch/display" \
        2>"$wm_scratch/xvfb.out" &
    wm_pids+=("$!")
    wm_wait_until "[ -s '$wm_scratch/display' ]" 15 ||
        wm_fail "Xvfb did not start: $(cat "$wm_scratch/xvfb.out")"
    export DISPLAY=":$(head -n1 "$wm_scratch/display")"
    openbox --sm-disable >"$wm_scratch/openbox.out" 2>&1 &
    wm_pids+=("$!")
    wm_wait_until "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 15 ||
        wm_fail "openbox did not start: $(cat "$wm_scratch/openbox.out")"
    if [ "${2:-}" = tray ]; then
        trayer --edge bottom --align right --widthtype request --height 24 \
            >"$wm_scratch/trayer.out" 2>&1 &
        wm_pids+=("$!")
        wm_wait_until "[ -n \"\$(wm_tray_panel)\" ]" 15 ||
            wm_fail "trayer did not start: $(cat "$wm_scratch/trayer.out")"
    fi
}

wm_start_simulator() {
    "$wm_simulator" --model "ASUS AAM6000EV" --user admin --password admin --port 0 \
        --log "$wm_scratch/simulator.log" </dev/null >"$wm_scratch/simulator.out" 2>&1 &
    wm_pids+=("$!")
    wm_wait_until "grep -qs '^PORT ' '$wm_scratch/simulator.out'" 10 ||
        wm_fail "the simulator did not start: $(cat "$wm_scratch/simulator.out")"
    wm_port=$(sed -n 's/^PORT //p' "$wm_scratch/simulator.out")
}

wm_write_settings() { # tray icon: 1 on, 0 off
    "$wm_settings_tool" "$wm_scratch/program" "ASUS AAM6000EV" "127.0.0.1:$wm_port" admin \
        admin 2 >/dev/null || wm_fail "the settings file could not be written"
    sed -i "s/^ShowSystemTrayIcon = [01]/ShowSystemTrayIcon = $1/" \
        "$wm_scratch/program/Corvalink.ini"
}

# A private dbus-daemon as the session bus; with "tray", the test's StatusNotifierWatcher on it
# (a StatusNotifierItem host's tray), its lines in $wl_sni_out.
wm_start_bus() { # [tray]
    command -v dbus-daemon >/dev/null || wm_fail "dbus-daemon is missing (scripts/setup installs it)"
    dbus-daemon --session --nofork --print-address=1 --address="unix:path=$wm_scratch/bus" \
        >"$wm_scratch/bus.address" 2>"$wm_scratch/bus.out" &
    wm_pids+=("$!")
    wm_wait_until "[ -s '$wm_scratch/bus.address' ]" 10 ||
        wm_fail "dbus-daemon did not start: $(cat "$wm_scratch/bus.out")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$wm_scratch/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    if [ "${1:-}" = tray ]; then
        local watcher="$wm_build/tests/wm/corvalink-test-sni-watcher"
        [ -x "$watcher" ] || wm_fail "$watcher is missing; build first"
        wl_sni_out="$wm_scratch/sni.out"
        "$watcher" </dev/null >"$wl_sni_out" 2>&1 &
        wm_pids+=("$!")
        wm_wait_until "grep -qx READY '$wl_sni_out'" 10 ||
            wm_fail "the test's StatusNotifierWatcher did not start: $(cat "$wl_sni_out")"
    fi
}

wm_start_monitor() { # arguments of the monitor
    QT_QPA_PLATFORM=xcb "$wm_program" "$@" >"$wm_scratch/monitor.out" 2>&1 &
    wm_monitor_pid=$!
    wm_pids=("$wm_monitor_pid" "${wm_pids[@]}")
}

# Polls of the simulator so far (one per reading of the monitor).
wm_polls() { grep -c 'command "uptime"' "$wm_scratch/simulator.log" 2>/dev/null || true; }

# ---- Questions about windows.

# The managed windows, one id a line (the window manager's client list).
wm_clients() {
    xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr ',' '\n' | tr -d ' '
}

wm_name_of() { xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p'; }

# The first managed window of the monitor whose title is $1 (default: the main window's).
wm_find_client() {
    local id title=${1:-Corvalink}
    for id in $(wm_clients); do
        if xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"corvalink"' &&
            [ "$(wm_name_of "$id")" = "$title" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

wm_main_window() { # [seconds to wait]; the splash comes first, for five seconds
    wm_wait_until "wm_find_client >/dev/null" "${1:-30}" ||
        wm_fail "no main window; the monitor said: $(cat "$wm_scratch/monitor.out")"
    wm_find_client
}

# ICCCM state as the window manager set it: Normal, Iconic, Withdrawn, or nothing.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
# IsViewable (on screen), IsUnMapped or IsUnviewable.
wm_map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^  Map State: //p'; }
wm_net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.* = //p'; }
wm_same_window() { [ $(($1)) -eq $(($2)) ]; }
wm_active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# //p'; }

# The window manager's frame around window $1: its ancestor just below the root.
wm_frame() {
    local id=$1 parent root
    root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    for _ in 1 2 3 4 5 6 7 8; do
        parent=$(xwininfo -children -id "$id" 2>/dev/null |
            sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -n "$parent" ] || return 1
        if wm_same_window "$parent" "$root"; then
            echo "$id"
            return 0
        fi
        id=$parent
    done
    return 1
}

wm_tray_panel() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "panel": ("panel" "trayer").*/\1/p'; }
# The monitor's icon docked in the tray, if there is one.
wm_tray_icon() {
    local panel
    panel=$(wm_tray_panel)
    [ -n "$panel" ] || return 1
    xwininfo -tree -id "$panel" | sed -n 's/^ *\(0x[0-9a-f]*\) "Corvalink": ("corvalink".*/\1/p' |
        head -n1
}

# Records a failed expectation: $1 a command, $2 what it means.
wm_check() {
    if eval "$1"; then
        wm_say "ok: $2"
    else
        wm_say "FAILED: $2" >&2
        wm_failures=$((wm_failures + 1))
    fi
}

# The same for what a desktop does a moment after the action that asks for it (mapping a window,
# focusing it): waits up to 15 seconds for it first.
wm_check_soon() {
    wm_wait_until "$1" 15 || true
    wm_check "$1" "$2"
}

wm_end() {
    # Qt says so when it treats a window as unmapped that something mapped behind its back.
    wm_check '! grep -q "called on mapped window" "$wm_scratch/monitor.out"' \
        "Qt saw no window of the monitor mapped behind its back"
    if [ "$wm_failures" -ne 0 ]; then
        wm_say "$wm_failures expectation(s) failed; the monitor said: $(cat "$wm_scratch/monitor.out")" >&2
        exit 1
    fi
    wm_say "all expectations met"
}
