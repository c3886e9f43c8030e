#!/bin/sh
# Renders every manual page in man/ with warnings on and fails on any
# warning; checks that each has the usual sections, and that the code, the
# manual pages and the README agree on the programs' options and on the
# QPDOOR_* variables the code reads.
#   sh tests/man/render.sh <source directory>
set -u
src=${1:?source directory}
status=0
fail() { echo "FAIL: $*"; status=1; }

command -v groff >/dev/null 2>&1 || { echo "FAIL: groff is not installed (.ci/run installs it)"; exit 1; }
pages=$(ls "$src"/man/*.1 2>/dev/null)
[ -n "$pages" ] || { echo "FAIL: no manual pages in $src/man"; exit 1; }

for page in $pages; do
  name=$(basename "$page")
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$name: groff: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: man: $warnings"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || fail "$name: no $section section"
  done
done

# Every variable the door reads, in the ENVIRONMENT section of qpdoor(1) and
# in the README; every QPDOOR_ name they give is one the code reads (or, for
# QPDOOR_COM1 and QPDOOR_DRIVE_D, one of its forms).
environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$src/man/qpdoor.1")
code_vars=$(grep -rhoE '"QPDOOR_[A-Z0-9_]+' "$src/door" "$src/platform" "$src/shared" | tr -d '"' | sort -u)
for var in $code_vars; do
  printf "%s\n" "$environment" | grep -qw "$var" || fail "qpdoor.1: ENVIRONMENT does not name $var"
  grep -q "$var" "$src/README.md" || fail "README.md does not name $var"
done
for doc in "$src/README.md" $pages; do
  for var in $(grep -ohE 'QPDOOR_[A-Z0-9_]+' "$doc" | sort -u); do
    known=no
    for c in $code_vars; do
      case "$var" in "$c" | "$c"[0-9] | "$c"[A-Z]) known=yes ;; esac
    done
    [ "$known" = yes ] || fail "$(basename "$doc") names $var, which the code does not read"
  done
done

# The door's slash options: those its command line parser takes (and /?),
# each in the usage, the OPTIONS of qpdoor(1) and the README's table, and
# nothing there that the parser does not take.
slash=$( (grep -oE "case '[A-Z]':" "$src/door/program/startup.cpp" | cut -c7; echo '?') | sort -u)
[ -n "$slash" ] || fail "no options found in door/program/startup.cpp"
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$src/man/qpdoor.1")
usage=$(sed -n 's/.*"Usage: \(qpdoor \[node\][^"]*\)\\n".*/\1/p' "$src/door/program/info_options.cpp")
[ -n "$usage" ] || fail "no usage line found in door/program/info_options.cpp"
grep -qF "    $usage" "$src/README.md" || fail "README.md does not show the door's usage: $usage"
for o in $slash; do
  printf "%s\n" "$options" | grep -qE "^\.BI? /\\$o($|:| )|^\.BI? /[$o]($|:| )" ||
    fail "qpdoor.1: OPTIONS does not describe /$o"
  grep -qE "^\| \`/[$o][:\`]" "$src/README.md" || fail "README.md: the door's option table lacks /$o"
  case "$o" in
    '?') ;;
    *) printf "%s\n" "$usage" | grep -qF "[/$o" || fail "the door's usage line lacks /$o" ;;
  esac
done
for o in $(printf "%s\n" "$options" | sed -n 's#^\.BI\{0,1\} /\(.\).*#\1#p' | sort -u) \
         $(sed -n 's#^| `/\(.\).*#\1#p' "$src/README.md" | sort -u); do
  printf "%s\n" "$slash" | grep -qxF "$o" || fail "/$o is documented but the door does not take it"
done

# Each program's long options as its code spells them, in its manual page,
# and no option in the page or the README that no program takes.
code_options() {
  case "$1" in
    qpdoor) files="$src/door/program/info_options.cpp" ;;
    qpsetup) files="$src/setup/main.cpp" ;;
    qpcheck | qpdemo) files="$src/shared/directory_arguments.cpp" ;;
    qpnet) files=$(ls "$src"/tools/qpnet/*.cpp) ;;
  esac
  # shellcheck disable=SC2086
  grep -hoE '"--?[a-z][a-z-]*"' $files | tr -d '"' | sort -u
}
all_options=""
for program in qpdoor qpsetup qpcheck qpdemo qpnet; do
  page="$src/man/$program.1"
  [ -f "$page" ] || { fail "no manual page for $program"; continue; }
  in_code=$(code_options "$program")
  [ -n "$in_code" ] || fail "$program: no options found in its code"
  all_options="$all_options $in_code"
  # The options as SYNOPSIS and OPTIONS give them (EXAMPLES run other commands).
  in_page=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p; /^\.SH OPTIONS/,/^\.SH ENVIRONMENT/p' "$page" |
    grep -oE '(^|[^a-z\\])\\-(\\-)?[a-z][a-z-]*' | sed -e 's/^[^\\]//' -e 's/\\-/-/g' | sort -u)
  for o in $(printf "%s\n" "$in_code" | grep -E '^--'); do
    printf "%s\n" "$in_page" | grep -qxF -- "$o" || fail "$program.1: SYNOPSIS and OPTIONS lack its option $o"
  done
  for o in $in_page; do
    printf "%s\n" "$in_code" | grep -qxF -- "$o" || fail "$program.1 names $o, which $program does not take"
  done
done
for o in $(grep -oE '(^|[ `(])--[a-z][a-z-]*' "$src/README.md" | sed 's/^[ `(]//' | sort -u); do
  printf "%s\n" $all_options | grep -qxF -- "$o" || fail "README.md names $o, which no program takes"
done

[ "$status" -eq 0 ] && echo "manual pages: $(echo "$pages" | wc -w) rendered without a warning"
exit "$status"
