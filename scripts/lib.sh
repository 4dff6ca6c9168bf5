# shellcheck shell=bash
# Shared by scripts/build and scripts/test; sourced, not run.

# vyrn_build_dir SANITIZE: prints the build directory (relative to the
# repository root) used for a list of sanitizers.
vyrn_build_dir() {
    case "$1" in
        "") echo build/release ;;
        address|address,undefined|undefined,address) echo build/asan ;;
        thread) echo build/tsan ;;
        undefined) echo build/ubsan ;;
        *) echo "build/san-${1//,/-}" ;;
    esac
}
