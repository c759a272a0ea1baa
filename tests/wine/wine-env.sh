# shellcheck shell=bash
# Sourced by ./dev and the Wine test scripts: Wine settings, fresh prefixes and
# a display. Mono and Gecko are never installed, so making a prefix does not
# wait for their installers. A function here that fails says what failed and
# returns its status.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The title of the program's window (kForm1Caption in ui/Form1.h), by which
# the scripts find it.
form1='Update for Win XP and Office 2007'

# wow64_mode DIR: 32-bit programs run in a 64-bit prefix, in Wine's WoW64
# mode, where the 64-bit loader runs their code itself. ./dev makes DIR on
# its WoW64 route. Wine looks for its 32-bit loader beside the one running:
# DIR/lib/wine holds a copy of the 64-bit one alone, which "wine" then is,
# so that Wine starts it for every program, Debian's 32-bit loader not at
# all. DIR/dlls holds the 32-bit Windows DLLs, on WINEDLLPATH. WINE_WOW64
# (DIR) takes the scripts that ./dev starts there too.
wow64_mode() {
    export WINE_WOW64=$1 WINEDLLPATH=$1/dlls
    [[ ":$PATH:" == *":$1/lib/wine:"* ]] || export PATH="$1/lib/wine:$PATH"
}
[ -z "${WINE_WOW64:-}" ] || wow64_mode "$WINE_WOW64"

# wine_for BUILD_DIR: Wine set for the Windows build in BUILD_DIR, told apart
# by the machine field of its WordOpenFix.exe's PE header: a 32-bit build
# runs in a 32-bit Windows XP prefix, or with WINE_WOW64 in a Windows XP x64
# one (the only XP a 64-bit prefix offers), as does a 64-bit build.
wine_for() {
    local exe=$1/WordOpenFix.exe pe
    pe=$(od -An -tu4 -j60 -N4 "$exe" 2>/dev/null) || pe=0
    case $(od -An -tx2 -j$((pe + 4)) -N2 "$exe" 2>/dev/null | tr -d ' ') in
        014c) [ -n "${WINE_WOW64:-}" ] && export WINEARCH=win64 WINE_WINDOWS=winxp64 ||
            export WINEARCH=win32 WINE_WINDOWS=winxp ;;
        8664) export WINEARCH=win64 WINE_WINDOWS=winxp64 ;;
        *) echo "$exe is not a 32- or 64-bit x86 Windows program" >&2 && return 1 ;;
    esac
}

# new_prefix DIR: replaces DIR with a new prefix, made as wine_for said, and
# makes it the current one.
new_prefix() {
    rm -rf "$1" && mkdir -p "$1" && WINEPREFIX=$(cd "$1" && pwd) && export WINEPREFIX &&
        quietly wineboot -i && quietly winecfg -v "${WINE_WINDOWS:?wine_for BUILD_DIR first}" &&
        # Debian's Wine does not look in fonts-wine for the dialog font.
        quietly cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
            "$WINEPREFIX/drive_c/windows/Fonts/" &&
        quietly wineserver -w
}

# wine_manages_windows: with no window manager, Wine waits two seconds at
# every window closed for one to withdraw it, unless Wine manages the
# windows itself; it then draws their title bars, its buttons in Marlett.
wine_manages_windows() {
    quietly wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
        quietly cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

# quietly COMMAND...: COMMAND without its output; if it fails, a line says so.
quietly() {
    "$@" >/dev/null 2>&1 && return
    local status=$?
    echo "$* exited with status $status" >&2
    return "$status"
}

# start_display: without a display, starts Xvfb on one it finds free itself
# (-displayfd: it binds the sockets, which every root on this machine shares,
# where lock files are only seen within one /tmp), and waits until it is
# ready. The calling shell stops it as it ends, on a signal too. Message
# boxes need one even when nobody looks.
start_display() {
    [ -n "${DISPLAY:-}" ] && return
    local told number
    told=$(mktemp) || return
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$told" >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # Xvfb writes the number, then a newline, once it takes connections; read
    # fails until the line is whole.
    until read -r number <"$told"; do
        kill -0 "$XVFB_PID" 2>/dev/null || { rm -f "$told"; echo "Xvfb did not start" >&2; return 1; }
        sleep 0.1
    done
    rm -f "$told"
    export DISPLAY=":$number"
}
