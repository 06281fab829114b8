# Sourced by the benchmark scripts: generates one 100 MB GBK film page, its download list near the
# end, serves it from 127.0.0.1 (see page_server.sh) and sets page_bytes and url.

page_mb=100
# shellcheck source=bench/page_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/page_server.sh"

# Mostly ASCII markup with GBK text mixed in, the download list near the end.
python3 - "$work/film.html" "$page_mb" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = b'<tr><td class="name">\xd6\xd0\xce\xc4\xb5\xe7\xd3\xb0</td><td><a href="/film/1">film</a></td></tr>\n'
tail = b'<script>var g_downUrlList=["ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4.mkv"];</script>\n'
with open(path, "wb") as out:
    target = megabytes * 1000 * 1000 - len(tail)
    block = line * 10000
    written = 0
    while written + len(block) <= target:
        out.write(block); written += len(block)
    out.write(line * ((target - written) // len(line)))
    out.write(tail)
PY
page_bytes=$(stat -c %s "$work/film.html")

serve_work
url="http://127.0.0.1:$port/film.html"
