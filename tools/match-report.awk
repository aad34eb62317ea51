# Summarises a fastchess match for tools/match.sh. Reads fastchess's standard
# output, the PGN and the log (in that order) and prints the score, how the
# games ended, the faults of each engine (illegal moves, time forfeits,
# disconnects, stalls, illegal PV moves, processes that did not end with
# status 0, moves that overran the clock), its lowest clock, fastchess's
# other warnings and what the engines wrote to standard error. Variables:
# games (the number of games asked for) and status (fastchess's exit status).
# Exits with 1 when an engine whose name starts with "quillmere" made a fault
# or the match did not complete.
#
# fastchess announces each game as
#   Finished game 7 (quillmere vs glaurung): 0-1 {White loses on time (12ms overrun)}
# and the reason names the loser's colour for every fault.

FILENAME == ARGV[1] && /^Finished game / {
  finished++
  line = $0
  sub(/^Finished game [0-9]+ \(/, "", line)
  white = line; sub(/ vs .*/, "", white)
  black = line; sub(/^[^ ]+ vs /, "", black); sub(/\): .*/, "", black)
  engines[white]; engines[black]
  reason = line; sub(/^[^{]*\{/, "", reason); sub(/\}$/, "", reason)
  kind = ""
  if (reason ~ /makes an illegal move/) kind = "illegal move"
  else if (reason ~ /loses on time/) kind = "time forfeit"
  else if (reason ~ /disconnects/) kind = "disconnect/crash"
  else if (reason ~ /connection stalls/) kind = "stall (no readyok)"
  else if (reason ~ /interrupted/) interrupted++
  if (kind != "") {
    loser = reason ~ /^White/ ? white : black
    fault[loser, kind]++
    if (!(loser in first_fault)) first_fault[loser] = $0
  }
  next
}

# PV checks: "Warning; Illegal PV move - move e2e4 from NAME", followed by the
# Info, Position and Moves lines that show where.
FILENAME == ARGV[1] && /^Warning; .* - (move [^ ]+ )?from [^ ]+$/ {
  kind = $0; sub(/^Warning; /, "", kind); sub(/ - .*/, "", kind)
  name = $NF
  engines[name]
  pv[name, kind]++
  pv_kinds[kind]
  if (kind == "Illegal PV move") {
    fault[name, "illegal PV move"]++
    if (!(name in pv_example)) { pv_example[name] = $0; example_lines = 3; example_of = name }
  }
  next
}
FILENAME == ARGV[1] && example_lines > 0 { pv_example[example_of] = pv_example[example_of] "\n  " $0; example_lines--; next }
FILENAME == ARGV[1] && /^Warning; / { if (!($0 in warning)) warning_order[++warnings] = $0; warning[$0]++; next }
FILENAME == ARGV[1] && /^Results of / { summary = $0; in_summary = 1; next }
FILENAME == ARGV[1] && in_summary { if (/^-+$/) in_summary = 0; else summary = summary "\n" $0; next }

FILENAME == ARGV[2] && /^\[Termination "/ {
  term = $0; sub(/^\[Termination "/, "", term); sub(/"\]$/, "", term)
  terminations[term]++
  next
}

# The lowest clock of each engine after a move, from the "tl=0.123s" of the
# move comments ("{+0.25/10 0.412s, tl=0.588s}": score/depth, time used,
# time left); each move has one comment, the colours alternate from the side
# to move of the opening. A move overran the clock when it used more than
# the clock held before it: the time control's time plus increment for a
# side's first move, the time left after its previous move later on.
# fastchess adds the next period of a move-count control (40/10, 1/0.5)
# before it takes off the time used, so it forfeits none of these moves
# itself, but a GUI that looks at the flag first would. The least time left
# before the increment or the period came is the least of those margins.
FILENAME == ARGV[2] && /^\[Event / { clocks(); movetext = ""; delete start_clock }
FILENAME == ARGV[2] && /^\[(White|Black) "/ { tag = $2; sub(/^"/, "", tag); sub(/"\]$/, "", tag); player[$1] = tag }
FILENAME == ARGV[2] && /^\[FEN "/ { first_side = $3 }
FILENAME == ARGV[2] && /^\[(White|Black)?TimeControl "/ {
  tc = $2; sub(/^"/, "", tc); sub(/"\]$/, "", tc)
  colour = $1 ~ /^\[Black/ ? "[Black" : "[White"
  start_clock[colour] = clock_of(tc)
  if ($1 == "[TimeControl") start_clock["[Black"] = start_clock["[White"]
}
FILENAME == ARGV[2] && !/^\[/ { movetext = movetext " " $0 }
# The clock before a side's first move under a fastchess time control:
# "0.5/move", "40/10", "10+0.1" or "-" (none: no clock to overrun).
function clock_of(tc,   parts) {
  if (tc == "-") return ""
  if (tc ~ /\/move$/) { sub(/\/move$/, "", tc); return ms(tc) }
  sub(/^[0-9]+\//, "", tc)
  split(tc, parts, "+")
  return ms(parts[1]) + ms(parts[2])
}
function ms(seconds) { seconds *= 1000; return seconds < 0 ? -int(0.5 - seconds) : int(seconds + 0.5) }
function clocks(   colour, side, comment, t, used, before) {
  colour = first_side == "b" ? "[Black" : "[White"
  delete clock_before
  while (match(movetext, /\{[^}]*\}/)) {
    comment = substr(movetext, RSTART, RLENGTH)
    movetext = substr(movetext, RSTART + RLENGTH)
    side = player[colour]
    if (comment ~ /tl=/) {
      t = comment; sub(/.*tl=/, "", t); sub(/s.*/, "", t)
      if (!(side in lowest_clock) || t + 0 < lowest_clock[side]) lowest_clock[side] = t + 0
      # In whole milliseconds, as fastchess keeps its clocks.
      before = colour in clock_before ? clock_before[colour] : start_clock[colour]
      if (before != "" && match(comment, /[0-9]+\.[0-9]+s, tl=/)) {
        used = ms(substr(comment, RSTART, RLENGTH - 5))
        timed_moves[side]++
        if (!(side in least_margin) || before - used < least_margin[side]) least_margin[side] = before - used
        if (used > before) {
          fault[side, "clock overrun"]++
          if (!(side in worst_overrun) || used - before > worst_overrun[side]) worst_overrun[side] = used - before
        }
      }
      clock_before[colour] = ms(t)
    }
    colour = colour == "[White" ? "[Black" : "[White"
  }
  first_side = ""
}

# Engine output on standard error, "... <stderr> NAME ---> text", and how
# each engine process ended, which fastchess logs the same way.
FILENAME == ARGV[3] && / <stderr> / {
  line = $0; sub(/.* <stderr> /, "", line)
  name = line; sub(/ .*/, "", name)
  if (line ~ /---> Process exited normally with status 0$/) next
  if (line ~ /---> Process (exited|terminated|stopped)/) {
    fault[name, "abnormal exit"]++
    if (!(name in first_fault)) first_fault[name] = line
    next
  }
  stderr_lines[name]++
  if (stderr_lines[name] <= 3) stderr_sample[name] = stderr_sample[name] "\n  " line
  next
}

END {
  clocks()
  print summary != "" ? summary : "fastchess printed no result summary"
  printf "Games finished: %d of %d%s\n", finished, games, interrupted ? " (" interrupted " interrupted)" : ""
  line = ""
  n = split("normal|adjudication|time forfeit|illegal move|abandoned", names, "|")
  for (i = 1; i <= n; i++) { line = line sprintf(", %s %d", names[i], terminations[names[i]]); seen[names[i]] }
  for (term in terminations) if (!(term in seen)) line = line sprintf(", %s %d", term, terminations[term])
  print "Terminations in the PGN: " substr(line, 3) " (abandoned = disconnect or stall)"

  nkinds = split("illegal move|time forfeit|disconnect/crash|stall (no readyok)|illegal PV move|abnormal exit|clock overrun", kinds, "|")
  for (name in engines) {
    line = ""
    for (i = 1; i <= nkinds; i++) {
      line = line sprintf(", %s %d", kinds[i], fault[name, kinds[i]])
      if (name ~ /^quillmere/ && fault[name, kinds[i]]) failures = failures sprintf("; %s: %s %d", name, kinds[i], fault[name, kinds[i]])
    }
    print "Faults of " name ": " substr(line, 3)
    if (name in lowest_clock) printf "  lowest clock after a move: %.3f s\n", lowest_clock[name]
    if (name in least_margin)
      printf "  least time left before the increment or the next period came: %.3f s\n", least_margin[name] / 1000
    if (name in timed_moves)
      printf "  moves that overran the clock: %d of %d%s\n", fault[name, "clock overrun"], timed_moves[name],
        name in worst_overrun ? sprintf(" (worst by %.3f s)", worst_overrun[name] / 1000) : ""
    if (name in first_fault) print "  first: " first_fault[name]
    if (name in pv_example) print "  first illegal PV: " pv_example[name]
    line = ""
    for (kind in pv_kinds) if (pv[name, kind]) line = line sprintf("; %s %d", kind, pv[name, kind])
    if (line != "") print "  PV warnings: " substr(line, 3)
    if (stderr_lines[name]) print "  " stderr_lines[name] " lines on stderr, the first:" stderr_sample[name]
  }
  for (i = 1; i <= warnings && i <= 10; i++) print "fastchess: " warning_order[i] (warning[warning_order[i]] > 1 ? " (" warning[warning_order[i]] " times)" : "")
  if (warnings > 10) print "fastchess: ... " warnings - 10 " more kinds of warning"

  if (status != 0) failures = failures "; fastchess exited with status " status
  if (finished < games) failures = failures "; only " finished " of " games " games finished"
  print "Files: " ARGV[1] ", " ARGV[2] ", " ARGV[3]
  if (failures != "") { print "FAILED: " substr(failures, 3); exit 1 }
  print "OK: Quillmere played every game without a fault"
}
