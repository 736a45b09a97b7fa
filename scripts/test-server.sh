# Sourced by scripts/test: a private Firebird server for the network tests, on 127.0.0.1 and a
# port of its own, with its own security database and a password made for this run. It never
# touches the system's server or its passwords.
zav_server_start() {
  local base="$1" port="${ZAVDTS_TEST_PORT:-30500}"
  local sys=""
  for d in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -d "$d/plugins" ]; then sys="$d"; break; fi
  done
  [ -n "$sys" ] || { echo "test: Firebird is not installed (run scripts/setup)" >&2; return 1; }
  local secdb=/var/lib/firebird/3.0/system/security3.fdb
  [ -f "$secdb" ] || { echo "test: $secdb is missing (run scripts/setup)" >&2; return 1; }

  rm -rf "$base"
  mkdir -p "$base/root" "$base/data" "$base/lock"
  for e in "$sys"/*; do
    case "$(basename "$e")" in firebird.conf|databases.conf|intl) ;; *) ln -s "$e" "$base/root/$(basename "$e")" ;; esac
  done
  # The character-set module only works from a real file in the root's own intl folder.
  mkdir -p "$base/root/intl"
  cp "$sys"/intl/*.so "$base/root/intl/"
  ln -s "$sys/intl/fbintl.conf" "$base/root/intl/fbintl.conf"
  cat > "$base/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $base/root/security3.fdb
UdfAccess = None
CONF
  echo "security.db = $base/root/security3.fdb" > "$base/root/databases.conf"
  cp "$secdb" "$base/root/security3.fdb"
  chmod 600 "$base/root/security3.fdb"
  ZAVDTS_TEST_SERVER_PASSWORD="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  echo "create or alter user SYSDBA password '$ZAVDTS_TEST_SERVER_PASSWORD' using plugin Srp; commit;" |
    FIREBIRD="$base/root" FIREBIRD_LOCK="$base/lock" isql-fb -q -user SYSDBA "$base/root/security3.fdb"

  FIREBIRD="$base/root" FIREBIRD_LOCK="$base/lock" /usr/sbin/firebird > "$base/server.log" 2>&1 &
  ZAV_SERVER_PID=$!
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then break; fi
    sleep 0.2
  done
  if ! (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then
    echo "test: the Firebird server did not start; its log:" >&2
    cat "$base/server.log" >&2
    return 1
  fi
  export ZAVDTS_TEST_SERVER="127.0.0.1/$port"
  export ZAVDTS_TEST_SERVER_DIR="$base/data"
  export ZAVDTS_TEST_SERVER_PASSWORD
  echo "test: Firebird server on 127.0.0.1:$port (pid $ZAV_SERVER_PID)"
}

zav_server_stop() {
  if [ -n "${ZAV_SERVER_PID:-}" ]; then
    kill "$ZAV_SERVER_PID" 2>/dev/null || true
    for _ in $(seq 1 15); do
      kill -0 "$ZAV_SERVER_PID" 2>/dev/null || break
      sleep 0.2
    done
    # Only test databases live there: a server slow to stop is simply ended.
    kill -9 "$ZAV_SERVER_PID" 2>/dev/null || true
    wait "$ZAV_SERVER_PID" 2>/dev/null || true
    ZAV_SERVER_PID=""
  fi
}
