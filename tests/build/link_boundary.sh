#!/bin/sh
# The launcher and the guard run before (or after) the program module and must not bring in
# what the module may fail on: FLTK, and the C++ runtime with its exceptions. Their files say
# so in their folders' CMakeLists; this holds it on the linked binaries. The Wayland module,
# when built, carries the Wayland libraries (the client library, xkbcommon, cairo and pango)
# alone: neither the launcher, nor the guard, nor the X11 program module asks for them, so an
# X session loads none of them. The Wayland lock module (lock lines alone) needs no FLTK, no X
# library the launcher has not loaded itself, and no pango (its text module loads that once
# the lock has been asked for). The guard's last resort on Wayland needs no FLTK, no X library
# and no pango either.
# Usage: link_boundary.sh LAUNCHER GUARD PROGRAM_MODULE [WAYLAND_MODULE WAYLAND_LOCK_MODULE [LAST_RESORT]]
set -u
launcher=$1 guard=$2 module=$3 wayland=${4:-} wayland_lock=${5:-} last_resort=${6:-}
status=0
# The C++ runtime's own symbols (the standard library, typeinfo, new and delete, throwing and
# catching) and FLTK's; the binaries' own C++ functions are fine. A launcher linked against
# shared libraries may import nothing mangled at all.
forbidden='^(_ZSt|_ZNSt|_ZNKSt|_ZTI|_ZTS|_Znw|_Zna|_Zdl|_Zda|__gxx_personality|__cxa_(throw|begin_catch|end_catch|allocate_exception|rethrow)|fl_|Fl_|_Z.*Fl_)'
imports_forbidden='^(_Z|__gxx_personality|__cxa_(throw|begin_catch|end_catch|allocate_exception|rethrow)|_Unwind_|fl_|Fl_)'

# The control: the module is C++ with FLTK, so the same test must find both there; a tool
# that reads nothing would otherwise pass everything.
if ! nm -D "$module" | awk '{print $NF}' | grep -Eq '^_Z.*Fl_'; then
    echo "link_boundary: nm finds no FLTK symbol in $module; the check cannot be trusted"
    exit 1
fi

# The launcher is linked dynamically: what it asks of other libraries.
needed=$(readelf -d "$launcher" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')
for lib in $needed; do
    case $lib in
        libstdc++*|libgcc_s*|libfltk*|libwayland*|libxkbcommon*|libcairo*|libpango*)
            echo "link_boundary: $launcher needs $lib"
            status=1 ;;
    esac
done
bad=$(nm -D --undefined-only "$launcher" | awk '{print $NF}' | sed 's/@.*//' | grep -E "$imports_forbidden")
if [ -n "$bad" ]; then
    echo "link_boundary: $launcher imports C++ runtime or FLTK symbols:"
    echo "$bad" | head -20
    status=1
fi

# The guard may be static: every symbol it holds. (The static C library brings its own
# unwinder for thread cancellation, which is not the C++ runtime's.)
if readelf -d "$guard" 2>/dev/null | grep -q NEEDED; then
    guard_symbols=$(nm -D --undefined-only "$guard")
else
    guard_symbols=$(nm "$guard")
fi
bad=$(echo "$guard_symbols" | awk '{print $NF}' | sed 's/@.*//' | grep -E "$forbidden")
if [ -n "$bad" ]; then
    echo "link_boundary: $guard holds C++ runtime or FLTK symbols:"
    echo "$bad" | head -20
    status=1
fi
# The Wayland libraries: the Wayland module's alone.
wayland_libs='^(libwayland|libxkbcommon|libcairo|libpango)'
if [ -n "$wayland" ]; then
    # The control: the module needs them, so the same reading finds them there.
    if ! readelf -d "$wayland" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | grep -Eq '^libwayland-client'; then
        echo "link_boundary: readelf finds no libwayland-client in $wayland; the check cannot be trusted"
        exit 1
    fi
    for binary in "$module" "$guard"; do
        libs=$(readelf -d "$binary" 2>/dev/null | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | grep -E "$wayland_libs")
        if [ -n "$libs" ]; then
            echo "link_boundary: $binary needs the Wayland module's libraries:" $libs
            status=1
        fi
    done
    for binary in "$wayland" ${wayland_lock:+"$wayland_lock"}; do
        # The module shows its entry, and nothing else of the Wayland backend's or the lock core's.
        exported=$(nm -D --defined-only "$binary" | awk '$2 ~ /^[TDBRV]$/ {print $3}')
        if ! echo "$exported" | grep -qx karvelo98_run_wayland; then
            echo "link_boundary: $binary does not export its entry karvelo98_run_wayland"
            status=1
        fi
        inner=$(echo "$exported" | grep -E '^_ZN?K?(5forms7wayland|4lock)')
        if [ -n "$inner" ]; then
            echo "link_boundary: $binary exports the Wayland backend's or the lock core's own symbols:"
            echo "$inner" | head -20
            status=1
        fi
    done
fi
if [ -n "$wayland_lock" ]; then
    # What the launcher loads: the lock module may need that and the Wayland libraries, no more.
    launcher_needs=$(readelf -d "$launcher" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')
    for lib in $(readelf -d "$wayland_lock" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p'); do
        case $lib in
            libfltk*|libXft*|libXcursor*|libXinerama*|libXfixes*|libpango*|libglib*|libharfbuzz*)
                echo "link_boundary: $wayland_lock needs $lib" ; status=1 ;;
            libX*|libxcb*)
                echo "$launcher_needs" | grep -qx "$lib" || { echo "link_boundary: $wayland_lock needs $lib, which the launcher does not load"; status=1; } ;;
        esac
    done
    if nm -D "$wayland_lock" | awk '{print $NF}' | grep -Eq '^_Z.*Fl_|^fl_'; then
        echo "link_boundary: $wayland_lock holds FLTK symbols"
        status=1
    fi
fi
if [ -n "$last_resort" ]; then
    needs=$(readelf -d "$last_resort" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')
    # The control: it speaks Wayland itself.
    echo "$needs" | grep -q '^libwayland-client' || { echo "link_boundary: readelf finds no libwayland-client in $last_resort"; exit 1; }
    for lib in $needs; do
        case $lib in
            libfltk*|libX*|libxcb*|libpango*|libglib*|libharfbuzz*|libfontconfig*)
                echo "link_boundary: $last_resort needs $lib" ; status=1 ;;
        esac
    done
fi

[ $status -eq 0 ] && echo "link_boundary: launcher and guard hold no FLTK and no C++ runtime${wayland:+; the Wayland libraries are the Wayland module's alone}"
exit $status
