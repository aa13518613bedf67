#!/usr/bin/env bash
# scripts/run_web.sh [MODEL.mdl]: builds penwick-web into build/web/site and
# serves it on 127.0.0.1 (port 8080, or PENWICK_WEB_PORT) with a small Node
# server, printing the page's address; with a model, its folder is served
# too and the address opens the model (?model=...). Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps
. scripts/web_build.sh
penwick_build_web >/dev/null

args=(build/web/site --port "${PENWICK_WEB_PORT:-8080}")
if [ $# -gt 0 ]; then
    if [ ! -f "$1" ]; then
        echo "run_web.sh: no model file $1"
        exit 2
    fi
    folder=$(cd "$(dirname "$1")" && pwd)
    args+=(--mount "model=$folder" --query "?model=model/$(basename "$1")")
fi
echo "penwick-web is served at (Ctrl-C stops it):"
exec node web/serve.mjs "${args[@]}"
