# Sourced by every script: moves to the repository root and defines `need`, `configure` and `build`.
# Whatever these print goes to standard error, so that standard output belongs to the program that is run.
set -euo pipefail
CDPATH= cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE...: installs those of the Debian packages that are missing.
need() {
  command -v dpkg-query >/dev/null || return 0  # Not Debian: CMake will say what it lacks.

  local package missing=()
  for package; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  local install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  local shell=(env DEBIAN_FRONTEND=noninteractive sh -c)
  ((EUID == 0)) || shell=(sudo "${shell[@]}")
  if ! command -v "${shell[0]}" >/dev/null || ! "${shell[@]}" "$install" >&2; then
    printf 'Packages are missing. Run this as root:\n  %s\n' "$install" >&2
    return 1
  fi
}

# configure PRESET: installs what the CMake preset needs, and configures build/PRESET.
configure() {
  local -A packagesOf=(
    [release]=""
    [test]="libgtest-dev"
    [sanitize]="libgtest-dev clang-16 libclang-rt-16-dev llvm-16"  # llvm-16 names the functions and lines in a report.
    [bench]="libbenchmark-dev rapidjson-dev"
    [lint]="libgtest-dev clang-16 libclang-rt-16-dev libbenchmark-dev rapidjson-dev"
  )
  need g++ cmake ninja-build ${packagesOf[$1]}
  cmake --preset "$1" >/dev/null
}

# build PRESET [TARGET]: configures and builds.
build() {
  configure "$1"
  cmake --build --preset "$1" --target "${2:-all}" >&2
}
