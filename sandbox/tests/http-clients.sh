#!/bin/sh
# Ordinary HTTP clients nobody here wrote, against the standalone sandbox:
#   curl's upload asks "Expect: 100-continue" and gets its 100 Continue at
#   once (it would wait out its own second otherwise);
#   curl's HEAD gets the header fields of the GET, and no body;
#   Python's http.client speaks HTTP/1.0 with keep-alive and is told so, and
#   its connection serves a second request;
#   ab (ApacheBench) with -k completes every request on kept-alive
#   connections.
#
#   http-clients.sh path/to/quorvo-sandbox
set -eu
sandbox=$1
dir=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
"$sandbox" --data "$dir/data" --quiet >"$dir/out" 2>&1 &
pid=$!
i=0
until grep -q '^quorvo-sandbox listening on ' "$dir/out" 2>/dev/null; do
  i=$((i + 1))
  [ $i -le 600 ] || { echo "http-clients: the sandbox did not start:"; cat "$dir/out"; exit 1; }
  sleep 0.1
done
base=$(sed -n 's/^quorvo-sandbox listening on //p' "$dir/out")
ca=$dir/data/tls/ca.pem
fail() { echo "http-clients: $*"; exit 1; }

# curl's upload: the interim answer comes before the body goes.
head -c 4096 /dev/zero >"$dir/body"
curl -sS -v --cacert "$ca" --expect100-timeout 30 -H 'Expect: 100-continue' --data-binary "@$dir/body" \
  -o /dev/null "$base/health" 2>"$dir/curl-upload" || fail "curl's upload failed: $(cat "$dir/curl-upload")"
grep -q '< HTTP/1.1 100 Continue' "$dir/curl-upload" || fail "no 100 Continue for curl's upload: $(cat "$dir/curl-upload")"
grep -q '< HTTP/1.1 200 OK' "$dir/curl-upload" || fail "curl's upload was not answered 200"
echo "curl upload: 100 Continue, then 200 OK"

# HEAD: the GET's fields, no body.
curl -sS --cacert "$ca" -D "$dir/get-head" -o "$dir/get-body" "$base/terms"
curl -sS --cacert "$ca" -I -o "$dir/head-head" "$base/terms"
grep -i '^content-length:' "$dir/get-head" >"$dir/get-length"
grep -i '^content-length:' "$dir/head-head" >"$dir/head-length"
cmp -s "$dir/get-length" "$dir/head-length" || fail "HEAD and GET differ: $(cat "$dir/head-length") / $(cat "$dir/get-length")"
head -1 "$dir/head-head" | grep -q '^HTTP/1.1 200' || fail "HEAD /terms: $(head -1 "$dir/head-head")"
echo "curl HEAD /terms: $(head -1 "$dir/head-head" | tr -d '\r'), $(tr -d '\r' <"$dir/head-length")"

# Python's http.client over HTTP/1.0, keep-alive asked: told so, and served
# twice on one connection.
python3 - "$base" "$ca" <<'PY' || fail "Python's http.client over HTTP/1.0"
import http.client, ssl, sys, urllib.parse
url = urllib.parse.urlsplit(sys.argv[1])
context = ssl.create_default_context(cafile=sys.argv[2])
http.client.HTTPConnection._http_vsn = 10
http.client.HTTPConnection._http_vsn_str = "HTTP/1.0"
connection = http.client.HTTPSConnection(url.hostname, url.port, context=context, timeout=30)
for n in (1, 2):
    connection.request("GET", "/health", headers={"Connection": "keep-alive"})
    reply = connection.getresponse()
    body = reply.read()
    if reply.status != 200 or reply.getheader("Connection", "").lower() != "keep-alive" or reply.will_close:
        sys.exit(f"request {n}: {reply.status} Connection={reply.getheader('Connection')}")
connection.request("HEAD", "/health")
reply = connection.getresponse()
if reply.status != 200 or reply.read() != b"":
    sys.exit(f"HEAD /health: {reply.status}")
print("python http.client HTTP/1.0: keep-alive said, 2 requests and a HEAD on one connection")
PY

# ab -k: every request done, on kept-alive connections.
ab -k -n 200 -c 4 -s 30 "$base/health" >"$dir/ab" 2>&1 || fail "ab failed: $(cat "$dir/ab")"
grep -q '^Complete requests: *200$' "$dir/ab" || fail "ab did not complete: $(cat "$dir/ab")"
grep -q '^Failed requests: *0$' "$dir/ab" || fail "ab saw failures: $(cat "$dir/ab")"
kept=$(sed -n 's/^Keep-Alive requests: *//p' "$dir/ab")
[ "${kept:-0}" -ge 190 ] || fail "ab kept only ${kept:-0} of 200 connections alive"
echo "ab -k: 200 of 200 requests complete, $kept on kept-alive connections"
