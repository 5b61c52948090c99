#!/bin/sh
# Runs a web test case with node, or says that node is missing.
command -v node >/dev/null 2>&1 || { echo "web test: node is missing (package nodejs; run scripts/install-deps.sh)"; exit 1; }
exec node "$(dirname "$0")/web_test.mjs" "$@"
