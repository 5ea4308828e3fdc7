#!/usr/bin/env bash
# Starts and stops the nginx that the nginx suite talks to, on 127.0.0.1 and a free port.
#
#   nginx-fixture.sh start RUN_DIR HTDOCS USER PASSWORD
#   nginx-fixture.sh stop RUN_DIR
#
# Everything nginx writes (configuration, pid, logs, temporary files, the password file and the
# providers file) lives in RUN_DIR, so it runs as any user and never touches /etc/nginx or
# /var/lib/nginx. RUN_DIR/port holds the port once the server answers; RUN_DIR/access.log holds
# one tab-separated line per request: method, URI, status, Basic-auth user, User-Agent,
# Accept-Encoding, and the Content-Encoding and Transfer-Encoding of the answer.
set -euo pipefail

nginx=${NGINX:-/usr/sbin/nginx}

die() {
    echo "nginx-fixture: $*" >&2
    exit 1
}

pid_of() {
    local pidfile=$1/nginx.pid
    [ -s "$pidfile" ] && cat "$pidfile"
}

stop() {
    local dir=$1 pid
    pid=$(pid_of "$dir") || {
        echo "nginx-fixture: no nginx running from $dir"
        return 0
    }
    # Only ever signal the nginx that runs this folder's configuration, never a process that
    # inherited the number of a stale pid file.
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/nginx.conf" &&
        kill -TERM "$pid" 2>/dev/null; then
        # Fast shutdown closes the open keep-alive connections; give it ten seconds.
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "nginx-fixture: nginx $pid ignored SIGTERM, killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$dir/nginx.pid" "$dir/port"
    echo "nginx-fixture: stopped nginx $pid"
}

write_config() {
    local dir=$1 htdocs=$2 port=$3 user_line=""
    # A master started as root hands its workers to "nobody", who may not read the source tree.
    if [ "$(id -u)" -eq 0 ]; then
        user_line="user $(id -un) $(id -gn);"
    fi
    cat >"$dir/nginx.conf" <<EOF
$user_line
worker_processes 1;
pid $dir/nginx.pid;
lock_file $dir/nginx.lock;
error_log $dir/error.log warn;

events {
    worker_connections 128;
}

http {
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;

    log_format ocs "\$request_method\t\$request_uri\t\$status\t\$remote_user\t\$http_user_agent\t\$http_accept_encoding\t\$sent_http_content_encoding\t\$sent_http_transfer_encoding";
    access_log $dir/access.log ocs;

    # OCS answers are files without an extension.
    types {
        text/xml xml;
    }
    default_type text/xml;
    charset utf-8;
    charset_types text/xml;

    server {
        listen 127.0.0.1:$port;
        server_name 127.0.0.1;
        root $htdocs;

        location /ocs/ {
        }

        location = /ocs/providers.xml {
            alias $dir/providers.xml;
        }

        # An absolute Location: http://127.0.0.1:PORT/...
        location ~ ^/moved/(.*)$ {
            return 302 /\$1;
        }

        # A Location without scheme and host, resolved against the request's URL.
        location ~ ^/relative/(.*)$ {
            absolute_redirect off;
            return 302 /\$1;
        }

        # Two redirections in a row.
        location ~ ^/twice/(.*)$ {
            return 302 /moved/\$1;
        }

        location /private/ {
            alias $htdocs/;
            auth_basic "Sorvane tests";
            auth_basic_user_file $dir/htpasswd;
        }

        location /gzip/ {
            alias $htdocs/;
            gzip on;
            gzip_types text/xml;
            gzip_min_length 0;
        }

        # Server-side includes make nginx unable to tell the length in advance, so it answers
        # chunked; the small buffers split the answer into several chunks.
        location /chunked/ {
            alias $htdocs/;
            gzip off;
            ssi on;
            ssi_types text/xml;
            output_buffers 1 256;
            postpone_output 0;
        }
    }
}
EOF
}

start() {
    local dir=$1 htdocs=$2 user=$3 password=$4
    [ -x "$nginx" ] || die "nginx is not installed ($nginx not found); install it with" \
        "'apt-get install nginx-light' (scripts/install-deps.sh does)"
    [ -d "$htdocs" ] || die "no document folder $htdocs"
    htdocs=$(cd "$htdocs" && pwd)

    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # A server left behind by an interrupted run would hold the pid file.
    stop "$dir" >/dev/null
    mkdir -p "$dir/tmp"
    rm -f "$dir/access.log" "$dir/error.log"
    printf '%s:{PLAIN}%s\n' "$user" "$password" >"$dir/htpasswd"

    local attempt port
    for attempt in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        write_config "$dir" "$htdocs" "$port"
        sed "s/@PORT@/$port/g" "$htdocs/ocs/providers.xml.in" >"$dir/providers.xml"
        # nginx binds its sockets before it detaches, so a taken port fails here.
        if "$nginx" -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" \
            </dev/null >>"$dir/error.log" 2>&1; then
            for _ in $(seq 100); do
                [ -s "$dir/nginx.pid" ] && break
                sleep 0.1
            done
            [ -s "$dir/nginx.pid" ] || die "nginx started but wrote no pid file; see $dir/error.log"
            echo "$port" >"$dir/port"
            echo "nginx-fixture: nginx $(cat "$dir/nginx.pid") listens on 127.0.0.1:$port"
            return 0
        fi
        if ! grep -q "Address already in use" "$dir/error.log"; then
            cat "$dir/error.log" >&2
            die "nginx did not start (attempt $attempt)"
        fi
        rm -f "$dir/error.log"
    done
    die "found no free port in 20 attempts"
}

case "${1:-}" in
start)
    [ $# -eq 5 ] || die "usage: $0 start RUN_DIR HTDOCS USER PASSWORD"
    start "$2" "$3" "$4" "$5"
    ;;
stop)
    [ $# -eq 2 ] || die "usage: $0 stop RUN_DIR"
    stop "$2"
    ;;
*)
    die "usage: $0 start RUN_DIR HTDOCS USER PASSWORD | stop RUN_DIR"
    ;;
esac
