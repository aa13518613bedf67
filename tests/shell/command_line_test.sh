#!/usr/bin/env bash
# The viewer's command line, run as a user would: wrong argument counts print
# the banner, usage and key list with status 1; a missing or broken model
# prints why, with status 1.
#   command_line_test.sh PENWICK MAKE_FIXTURE
set -u
penwick=$1
make_fixture=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-cli.XXXXXX")
trap stop_private_xvfb EXIT
start_private_xvfb "$work" || exit 1
export LD_PRELOAD=$(gl_driver_preload)
"$make_fixture" "$work" || { echo "cannot write the fixtures"; exit 1; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Everything after the two credit lines is fixed text.
expected_banner_tail() {
    printf '%s\n' \
        "Version 1.11. Releasedate: 28th of January 1999" \
        "Press 'h' in program for help" \
        "" \
        "usage : $1 <filename>" \
        "" \
        "In program keys:" \
        "left mouse   - pan" \
        "right mouse  - rotate" \
        "z            - zoom out" \
        "x            - zoom in" \
        "n            - next sequence" \
        "p            - previous sequence" \
        "b            - next body" \
        "s            - toggle subwindow on/off"
}

# check_banner NAME ARGS...: the program, run with ARGS, prints the banner and exits 1.
check_banner() {
    local name=$1
    shift
    local out="$work/$name.out"
    "$penwick" "$@" >"$out" 2>"$work/$name.err"
    local rc=$?
    [ "$rc" -eq 1 ] || fail "$name: exit status $rc, expected 1"
    [ "$(wc -l <"$out")" -eq 16 ] || fail "$name: expected 16 lines, got $(wc -l <"$out")"
    [ -n "$(sed -n 1p "$out")" ] && [ -n "$(sed -n 2p "$out")" ] || fail "$name: credit lines missing"
    if ! diff <(tail -n +3 "$out") <(expected_banner_tail "$penwick") >"$work/$name.diff"; then
        fail "$name: banner differs:"
        cat "$work/$name.diff"
    fi
}

check_banner no_argument
check_banner two_arguments "$work/figure.mdl" "$work/figure.mdl"
# GLUT takes -iconic out of the argument list, leaving no model path.
check_banner glut_option_only -iconic

# check_failure NAME EXPECTED_PREFIX PATH: one line starting with the prefix, status 1.
check_failure() {
    local name=$1 prefix=$2 path=$3
    local out="$work/$name.out"
    "$penwick" "$path" >"$out" 2>"$work/$name.err"
    local rc=$?
    [ "$rc" -eq 1 ] || fail "$name: exit status $rc, expected 1"
    [ "$(wc -l <"$out")" -eq 1 ] || fail "$name: expected one line, got: $(cat "$out")"
    case "$(cat "$out")" in
        "$prefix"*) ;;
        *) fail "$name: expected '$prefix...', got '$(cat "$out")'" ;;
    esac
}

check_failure missing_model "unable to open $work/absent.mdl" "$work/absent.mdl"
[ "$(cat "$work/missing_model.out")" = "unable to open $work/absent.mdl" ] || fail "missing_model: extra text"
check_failure truncated_model "invalid model file $work/truncated.mdl: " "$work/truncated.mdl"
reason=$(sed -n "s|^invalid model file $work/truncated.mdl: ||p" "$work/truncated_model.out")
[ -n "$reason" ] || fail "truncated_model: no reason given"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; output kept in $work"
    exit 1
fi
rm -rf "$work"
echo "command line: all checks passed"
