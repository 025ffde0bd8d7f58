# Shared helpers of the command-line end-to-end checks; source it after setting fails=0.

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"; echo "  expected: $(printf '%q' "$2")"; echo "  actual:   $(printf '%q' "$3")"
    fails=$((fails + 1))
  fi
}
status() {  # status NAME EXPECTED_CODE EXPECTED_STDERR_SUBSTRING -- command...
  local name="$1" code="$2" msg="$3"; shift 4
  local err rc
  err="$("$@" 2>&1 >/dev/null)"; rc=$?
  check "$name: exit code" "$code" "$rc"
  case "$err" in *"$msg"*) ;; *) echo "FAIL: $name: stderr lacks '$msg': $err"; fails=$((fails + 1));; esac
  if [ "$code" != 0 ]; then
    check "$name: one line on stderr" 1 "$(printf '%s\n' "$err" | wc -l)"
  fi
}
