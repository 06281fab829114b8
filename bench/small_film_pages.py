#!/usr/bin/env python3
"""Writes COUNT small GBK film pages, 0.html to COUNT-1.html, into FOLDER for the batch benchmarks:
a table of GBK rows, then a download list of two entries, the first naming the page's number.
    python3 bench/small_film_pages.py FOLDER COUNT
"""
import sys

folder, count = sys.argv[1], int(sys.argv[2])
row = b'<tr><td>\xd6\xd0\xce\xc4\xb5\xe7\xd3\xb0</td><td><a href="/film/1">film</a></td></tr>\n'
for i in range(count):
    with open(f"{folder}/{i}.html", "wb") as out:
        out.write(b"<html><head><title>\xd6\xd0\xce\xc4</title></head><body><table>\n")
        out.write(row * 20)
        out.write(b'</table><script>var g_downUrlList=["ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4'
                  + str(i).encode() + b'.mkv","ftp%3A%2F%2Fdl.example%2Fb.mkv"];</script></body></html>\n')
