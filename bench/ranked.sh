#!/bin/sh
# Runs COMMAND at niceness NICE and ranks the scheduling group of the session it runs in at NICE
# too:
#   bench/ranked.sh NICE COMMAND...
# Linux shares the processors between sessions (autogroups) before niceness counts, so a niceness
# alone ranks a command only against its own session, not ahead of other users' builds. Start it
# in a session of its own (setsid, script): the whole session is ranked. Ranking ahead needs root;
# an empty NICE, or a system without autogroups, leaves that part out.
nice=$1
shift
[ -n "$nice" ] || exec "$@"
{ echo "$nice" >/proc/self/autogroup; } 2>/dev/null || true
exec nice -n "$nice" "$@"
