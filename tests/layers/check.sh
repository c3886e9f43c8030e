#!/bin/sh
# Fails when a source file includes a header of a layer above its own.
# Usage: check.sh <source root>
#
# Layers, low to high:
#   platform/  the standard library and POSIX only
#   shared/    platform/
#   door/, setup/, tools/, demo/   platform/ and shared/; none of them the
#              others, except demo/ (qpdemo), which uses the door's date book
#              and session record.
set -eu
root=${1:?usage: check.sh <source root>}

# The folders inside door/ from low to high, levels separated by "<": a
# folder may include its own headers and those of the levels below it, not
# those of a peer on its level or above. Files directly in door/ (main.cpp)
# are above every level. Empty: the order inside door/ is not checked.
DOOR_ORDER="core < bbs datebook net < guards < editor < commands matching < program"

# What each top folder may include by quoted path.
ALLOWED="platform:platform
shared:platform,shared
door:platform,shared,door
setup:platform,shared,setup
tools:platform,shared,tools
demo:platform,shared,demo,door"

# The POSIX headers platform/ may include besides the C++ standard library.
POSIX_HEADERS="aio.h arpa/inet.h assert.h cpio.h ctype.h dirent.h dlfcn.h
errno.h fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h
inttypes.h iso646.h langinfo.h libgen.h limits.h locale.h math.h monetary.h
mqueue.h ndbm.h net/if.h netdb.h netinet/in.h netinet/tcp.h nl_types.h poll.h
pthread.h pwd.h regex.h sched.h search.h semaphore.h setjmp.h signal.h
spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h
strings.h sys/ipc.h sys/mman.h sys/msg.h sys/resource.h sys/select.h
sys/sem.h sys/shm.h sys/socket.h sys/stat.h sys/statvfs.h sys/time.h
sys/times.h sys/types.h sys/uio.h sys/un.h sys/utsname.h sys/wait.h syslog.h
tar.h termios.h tgmath.h time.h ulimit.h unistd.h utime.h utmpx.h wchar.h
wctype.h wordexp.h sys/ioctl.h"

files=$(cd "$root" && find platform shared door setup tools demo \
  \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
[ -n "$files" ] || { echo "no sources under $root" >&2; exit 2; }

cd "$root"
# shellcheck disable=SC2086
awk -v allowed="$ALLOWED" -v door_order="$DOOR_ORDER" -v posix="$POSIX_HEADERS" '
BEGIN {
  n = split(allowed, rows, "\n")
  for (i = 1; i <= n; i++) {
    split(rows[i], kv, ":"); m = split(kv[2], dests, ",")
    for (j = 1; j <= m; j++) may[kv[1] "," dests[j]] = 1
  }
  m = split(posix, h, /[ \n]+/)
  for (j = 1; j <= m; j++) if (h[j] != "") is_posix[h[j]] = 1
  levels = split(door_order, lv, "<")
  for (i = 1; i <= levels; i++) {
    k = split(lv[i], folders, /[ \t]+/)
    for (j = 1; j <= k; j++) if (folders[j] != "") level[folders[j]] = i
  }
  bad = 0
}
function fail(why) {
  printf "%s:%d: %s\n", FILENAME, FNR, why
  bad = 1
}
/^[ \t]*#[ \t]*include/ {
  from = FILENAME; sub(/\/.*/, "", from)
  if (match($0, /"[^"]+"/)) {
    path = substr($0, RSTART + 1, RLENGTH - 2)
    to = path; sub(/\/.*/, "", to)
    if (index(path, "/") == 0) { fail("include \"" path "\" without its folder"); next }
    if (!((from "," to) in may)) { fail(from "/ includes " path); next }
    if (from == "door" && to == "door" && levels > 0) door_check(path)
  } else if (match($0, /<[^>]+>/) && from == "platform") {
    path = substr($0, RSTART + 1, RLENGTH - 2)
    if (path ~ /\.h$/ && !(path in is_posix)) fail("platform/ includes <" path ">, not a POSIX header")
  }
}
function door_check(path,    a, b, fa, fb) {
  fa = FILENAME; sub(/^door\//, "", fa)
  fb = path; sub(/^door\//, "", fb)
  if (fb !~ /\//) { fail("includes " path ", above every door folder"); return }
  sub(/\/.*/, "", fb)
  if (fa !~ /\//) return
  sub(/\/.*/, "", fa)
  if (fa == fb) return
  if (!(fa in level)) { fail("door/" fa "/ is not in DOOR_ORDER"); return }
  if (!(fb in level)) { fail("door/" fb "/ is not in DOOR_ORDER"); return }
  if (level[fb] >= level[fa]) fail("door/" fa "/ includes " path ", which is not below it")
}
END { exit bad }
' $files && echo "layers: $(echo "$files" | wc -l) files, no include from a lower layer to a higher one"
