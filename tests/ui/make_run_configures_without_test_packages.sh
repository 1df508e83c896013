#!/bin/sh
# The build that `make run` configures (the editor preset) finds none of the
# packages that only the tests and benchmarks need, so `make run` can leave
# them uninstalled.
#   make_run_configures_without_test_packages.sh SOURCE-DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$source"
if cmake --preset editor -B "$work/build" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/out" 2>&1; then
    echo "1 passed, 0 failed"
else
    cat "$work/out" >&2
    echo "FAIL: the editor preset needs a test package to configure" >&2
    exit 1
fi
