# Sourced by the benchmark scripts after page_server.sh: serve_static FOLDER [PREFIX...] serves
# FOLDER from 127.0.0.1 with lighttpd, started as PREFIX lighttpd ... in a session of its own (so
# a PREFIX like bench/ranked.sh can rank it apart from the script), and sets static_port and
# static_pid; the server goes with the rest on exit.
#
# A batch of small pages spends its time in the server unless the server answers far faster
# than a client asks: the Python server handles one page per thread under one interpreter lock,
# lighttpd all of them on one event loop. Its private configuration matches what the Python
# server offers the clients: a listen backlog of 128, no keep-alive (the request is HTTP/1.0
# without it), no access log.

# lighttpd takes no port 0, so a port the system has just handed out and taken back is tried;
# another process may take it in between, hence a few tries.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

serve_static() {
  local folder config head launcher
  folder=$(realpath "$1")
  shift
  config=$(mktemp -d "$work/.lighttpd.XXXXXX")
  for _ in 1 2 3 4 5; do
    static_port=$(free_port)
    cat >"$config/lighttpd.conf" <<EOF
server.document-root = "$folder"
server.bind = "127.0.0.1"
server.port = $static_port
server.errorlog = "$config/error.log"
server.pid-file = "$config/pid"
server.listen-backlog = 128
server.max-keep-alive-requests = 0
mimetype.assign = (".html" => "text/html")
EOF
    rm -f "$config/pid"
    : >"$config/error.log"
    # -w: setsid lives as long as the server, whether it forks or not.
    setsid -w "$@" lighttpd -D -f "$config/lighttpd.conf" >>"$config/error.log" 2>&1 &
    launcher=$!
    for _ in $(seq 100); do
      # lighttpd writes its pid file once it holds the port.
      static_pid=$(cat "$config/pid" 2>/dev/null || true)
      if [ -z "$static_pid" ]; then
        kill -0 "$launcher" 2>/dev/null || break  # it could not start (the port taken?)
        sleep 0.05
        continue
      fi
      # Ready once it answers.
      head=$(curl -s -o /dev/null -D - "http://127.0.0.1:$static_port/" 2>/dev/null || true)
      [[ ${head,,} == *"server: lighttpd"* ]] && return 0
      sleep 0.05
    done
    if [ -n "$static_pid" ]; then kill "$static_pid" 2>/dev/null || true; fi
    static_pid=
  done
  echo "lighttpd did not start:" >&2
  cat "$config/error.log" >&2
  exit 2
}
