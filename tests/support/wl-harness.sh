# Sourced by the Wayland tests (tests/wm/wayland-*) and scripts/screenshots --wayland: a real
# Wayland compositor (weston) on a socket of its own, the router simulator, and a copy of the
# built monitor run with QT_QPA_PLATFORM=wayland; its windows as the compositor sees them
# (weston's scene graph over its debug protocol), screenshots with weston-screenshooter.
# Builds on wm-harness.sh (scratch folder, simulator, settings, checks and their report).
#
#   source tests/support/wl-harness.sh
#   wl_begin BUILD_DIR            scratch folder, clean-up at exit; skips (exit 77) without weston
#   wl_start_compositor [seat]    weston, headless; with "seat", weston on a virtual X server
#                                 of its own instead, whose keyboard and pointer (xdotool) are
#                                 the Wayland seat: the headless backend has no seat at all, and
#                                 without one no window has the focus, no key reaches a window
#                                 and no client may use the clipboard
#   wm_start_bus [tray]           (wm-harness.sh) a private session bus, with "tray" the test's
#                                 StatusNotifierWatcher on it
#   wl_watch_notifications        logs the notifications asked of the bus (wl_notices TEXT)
#   wl_start_notification_service notification-daemon, the notification service
#   wl_start_controlled_simulator the simulator, told what to do with wl_simulator COMMAND
#   wl_start_monitor [ARGS...]    the monitor on the compositor
#   wl_window TITLE [SECONDS]     waits for a top-level window of the monitor, prints its line
#                                 ("TITLE|LEFT,TOP|RIGHT,BOTTOM")
#   wl_main_window [SECONDS]      the same for the main window, once the splash has gone
#   wl_screenshot FILE            the compositor's picture of its output
#   wl_focus LINE, wl_click X Y, wl_key KEYS, wl_key_until CONDITION KEYS   (seat only)
#
# Skipping: the tests exit with 77 (CTest's SKIP_RETURN_CODE) only where weston cannot start.

wl_skip() {
    echo "${wm_name:-wl}: SKIPPED: $*"
    exit 77
}

# shellcheck source=tests/support/wm-harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/wm-harness.sh"

wl_begin() { # build folder
    command -v weston >/dev/null || wl_skip "weston is not installed (scripts/setup installs it)"
    local tool
    for tool in weston-debug weston-screenshooter; do
        command -v "$tool" >/dev/null || wl_skip "$tool is missing (package weston)"
    done
    wm_begin "$1"
    wl_socket="corvalink-$$"
}

# Waits for weston to answer on its socket.
wl_compositor_up() { WAYLAND_DISPLAY=$wl_socket weston-debug -l >/dev/null 2>&1; }

wl_start_compositor() { # [seat]
    local backend=(--backend=headless-backend.so --use-pixman)
    if [ "${1:-}" = seat ]; then
        command -v Xvfb >/dev/null || wl_skip "Xvfb is missing for weston's seat"
        command -v xdotool >/dev/null || wl_skip "xdotool is missing for weston's seat"
        # A margin beside weston's window, for the pointer to enter it from (wl_click).
        Xvfb -displayfd 1 -screen 0 1100x800x24 -nolisten tcp >"$wm_scratch/display" \
            2>"$wm_scratch/xvfb.out" &
        wm_pids+=("$!")
        wm_wait_until "[ -s '$wm_scratch/display' ]" 15 ||
            wl_skip "no X server for weston's seat: $(cat "$wm_scratch/xvfb.out")"
        export DISPLAY=":$(head -n1 "$wm_scratch/display")"
        backend=(--backend=x11-backend.so --use-pixman)
    fi
    # --debug: the scene graph and the screenshooter; --idle-time=0: never blanks the output.
    weston "${backend[@]}" --socket="$wl_socket" --width=1024 --height=768 --debug \
        --idle-time=0 --no-config --log="$wm_scratch/weston.log" >"$wm_scratch/weston.out" 2>&1 &
    wl_weston_pid=$!
    wm_pids+=("$wl_weston_pid")
    wm_wait_until wl_compositor_up 15 ||
        wl_skip "weston could not start: $(tail -n5 "$wm_scratch/weston.log" 2>/dev/null)"
    export WAYLAND_DISPLAY=$wl_socket
    # The desktop shell's panel comes a moment after the socket.
    wm_wait_until "wl_scene | grep -q 'panel for output'" 10 || true
}


# Every notification asked of the bus's notification service (none answers unless a test
# starts one), as dbus-monitor sees the calls; wl_notices TEXT counts those that carry TEXT.
wl_watch_notifications() {
    dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
        >"$wm_scratch/notifications.log" 2>&1 &
    wm_pids+=("$!")
    wm_wait_until "grep -q 'NameAcquired\|member=Notify\|signal' '$wm_scratch/notifications.log'" 5 || true
}
wl_notices() { grep -cF "string \"$1\"" "$wm_scratch/notifications.log" || true; }

# The router simulator as wm_start_simulator starts it, its control commands (wl_simulator
# COMMAND) through a pipe that the harness holds open.
wl_start_controlled_simulator() {
    mkfifo "$wm_scratch/simulator.in"
    "$wm_simulator" --model "ASUS AAM6000EV" --user admin --password admin --port 0 \
        --quit-on-eof --log "$wm_scratch/simulator.log" <"$wm_scratch/simulator.in" \
        >"$wm_scratch/simulator.out" 2>&1 &
    wm_pids+=("$!")
    exec 8>"$wm_scratch/simulator.in"
    wm_wait_until "grep -qs '^PORT ' '$wm_scratch/simulator.out'" 10 ||
        wm_fail "the simulator did not start: $(cat "$wm_scratch/simulator.out")"
    wm_port=$(sed -n 's/^PORT //p' "$wm_scratch/simulator.out")
}
wl_simulator() { echo "$1" >&8; }

# Debian's notification-daemon as the desktop's notification service. It draws with GTK on X11
# only (it asks for an X11 display even under GDK_BACKEND=wayland): it runs on the virtual X
# server of "wl_start_compositor seat", which is all the same to the monitor, its client over
# D-Bus.
wl_start_notification_service() {
    local daemon=/usr/lib/notification-daemon/notification-daemon
    [ -x "$daemon" ] || wm_fail "$daemon is missing (scripts/setup installs notification-daemon)"
    [ -n "${DISPLAY:-}" ] || wm_fail "notification-daemon needs the X server of a compositor with a seat"
    GDK_BACKEND=x11 "$daemon" >"$wm_scratch/notification-daemon.out" 2>&1 &
    wm_pids+=("$!")
    wm_wait_until "gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null | grep -q true" 10 ||
        wm_fail "notification-daemon did not start: $(cat "$wm_scratch/notification-daemon.out")"
}

wl_start_monitor() { # arguments of the monitor
    QT_QPA_PLATFORM=wayland "$wm_program" "$@" >"$wm_scratch/monitor.out" 2>&1 &
    wm_monitor_pid=$!
    wm_pids=("$wm_monitor_pid" "${wm_pids[@]}")
}

# ---- Questions about windows, answered by the compositor.

# weston's scene graph: every view on every layer, with its role, title and place.
wl_scene() { timeout 5 weston-debug scene-graph 2>/dev/null; }

# The monitor's top-level windows on the screen, one a line: "TITLE|LEFT,TOP|RIGHT,BOTTOM".
wl_windows() {
    wl_scene | awk -v pid="$wm_monitor_pid" '
        /^\t*View [0-9]+ \(role xdg_toplevel, PID [0-9]+,/ {
            keep = ($0 ~ ("PID " pid ",")) && match($0, /top-level window .* of corvalink/)
            if (keep) { title = $0; sub(/.*top-level window \x27/, "", title); sub(/\x27 of corvalink.*/, "", title) }
            next
        }
        keep && /position:/ {
            gsub(/[()\t ]/, "", $0); sub(/^position:/, "", $0); split($0, at, "->")
            print title "|" at[1] "|" at[2]; keep = 0
        }'
}

# The monitor's popups (menus) on the screen.
wl_popups() { wl_scene | grep -c "role xdg_popup, PID $wm_monitor_pid," || true; }

wl_window() { # title [seconds]
    local title=$1
    wm_wait_until "wl_windows | grep -q '^$title|'" "${2:-30}" ||
        wm_fail "no window \"$title\"; the monitor said: $(cat "$wm_scratch/monitor.out")"
    wl_windows | grep "^$title|" | head -n1
}
wl_shown() { wl_windows | grep -q "^$1|"; }
# The main window once the splash has gone: both are titled "Corvalink", the splash (the About
# window, 200 high) is the lower; a click while the splash is up would lose the focus with it.
wl_main_window_line() {
    local line main=""
    while read -r line; do
        [ "$(wl_size "$line" | cut -dx -f2)" -ge 300 ] || return 1
        main=$line
    done < <(wl_windows | grep '^Corvalink|')
    [ -n "$main" ] && echo "$main"
}
wl_main_window() { # [seconds]
    wm_wait_until "wl_main_window_line >/dev/null" "${1:-30}" ||
        wm_fail "no main window; the monitor said: $(cat "$wm_scratch/monitor.out")"
    wl_main_window_line
}
# Width and height of a window line: "WIDTHxHEIGHT".
wl_size() {
    local left top right bottom
    IFS='|,' read -r _ left top right bottom <<<"$1"
    echo "$((right - left))x$((bottom - top))"
}

# ---- Input, on the seat of "wl_start_compositor seat".

# The pointer's place as weston has it: the cursor's view, its hot spot a few pixels inside.
wl_pointer_at() { # x y
    wl_scene | awk -v x="$1" -v y="$2" '
        /role wl_pointer-cursor/ { cursor = 1; next }
        cursor && /position:/ {
            gsub(/[()\t ]/, "", $0); sub(/^position:/, "", $0); split($0, at, "[,>-]+")
            found = (x - at[1] >= -2 && x - at[1] <= 32 && y - at[2] >= -2 && y - at[2] <= 32)
            exit
        }
        END { exit found ? 0 : 1 }'
}
# A click at compositor coordinates (weston's X window lies in the virtual screen's corner).
# weston follows the pointer once it has entered its window: until it has it there, the pointer
# goes out to the margin and in again.
wl_click() {
    wm_wait_until "xdotool mousemove 1060 780 && sleep 0.1 && xdotool mousemove $1 $2 && sleep 0.2 && wl_pointer_at $1 $2" 5 ||
        wm_fail "weston did not follow the pointer to $1,$2: $(wl_scene | grep -A1 cursor)"
    xdotool click 1
}
wl_key() { xdotool key --delay 50 "$@"; }
# Presses KEYS until CONDITION holds (three seconds each time, five times at most): the focus
# that a click gives reaches the client a moment later, unseen by the test, and a key pressed
# before it is lost. For keys whose repetition does no harm.
wl_key_until() { # condition keys...
    local condition=$1 try
    shift
    for try in 1 2 3 4 5; do
        wl_key "$@"
        wm_wait_until "$condition" 3 && return 0
    done
    return 1
}
# A click inside the window of line $1, at $2,$3 from its corner (the frame included).
wl_click_in() {
    local left top
    IFS='|,' read -r _ left top _ <<<"$1"
    wl_click $((left + $2)) $((top + $3))
}
# Gives the window of line $1 the keyboard's focus: a click on its title bar, and a moment for
# the focus to reach the client (the compositor does not tell it to anyone else).
wl_focus() {
    wl_click_in "$1" 150 10
    sleep 0.5
}

wl_shots() { find "$wm_scratch" -maxdepth 1 -name 'wayland-screenshot-*.png' | wc -l; }
wl_screenshot() { # file
    local before
    before=$(wl_shots)
    (cd "$wm_scratch" && weston-screenshooter) || wm_fail "weston-screenshooter failed"
    wm_wait_until "[ \$(wl_shots) -gt $before ]" 10 || wm_fail "no screenshot"
    mv "$(ls -t "$wm_scratch"/wayland-screenshot-*.png | head -n1)" "$1"
}

# Ends the monitor with SIGTERM (a user's log-out); wl_end_status is its exit status, or
# "running" when it did not end within $1 seconds.
# Qt 6.4's Wayland client can abort ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed")
# when a window is drawn or taken down in the instant its frame callback arrives, a race between
# two threads of its own (mended in Qt 6.5). The windows' last drawings are let finish before the
# end, so that a test fails for the monitor's faults only (docs/desktop.md, "Wayland").
wl_frames_settle=0.5

wl_end_monitor() { # seconds
    wl_end_status=0
    sleep "$wl_frames_settle"
    kill -TERM "$wm_monitor_pid"
    if ! wm_wait_until "! kill -0 $wm_monitor_pid 2>/dev/null" "$1"; then
        wl_end_status=running
        return
    fi
    wait "$wm_monitor_pid" || wl_end_status=$?
}
