# Sourced by the tree's scripts (run-tests, run-demo, build-web, ink-web-time) for their one line
# per stage.
#
# stage LABEL COMMAND...: prints LABEL, runs the command with its output added to the file $log,
# and when it fails shows the end of that stage's part of the log and stops the script, naming
# $stage_tool. Set before use: log, stage_tool; optionally stage_labels_to_stderr (non-empty:
# the labels go to standard error, so that standard output stays the program's),
# stage_quiet (a grep -E pattern of log lines not worth showing) and stage_lines (how many
# lines to show, 60 when unset).
stage() {
  label=$1
  shift
  if [ -n "${stage_labels_to_stderr:-}" ]; then
    printf '%s\n' "$label" >&2
  else
    printf '%s\n' "$label"
  fi
  echo "== $label" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    sed -n '/^== '"$label"'$/,$p' "$log" |
      if [ -n "${stage_quiet:-}" ]; then grep -Ev "$stage_quiet"; else cat; fi |
      tail -n "${stage_lines:-60}" >&2
    echo "$stage_tool: failed: $label (the full log is $log)" >&2
    exit 1
  fi
}
