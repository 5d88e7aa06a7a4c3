# Sourced by every script: moves to the repository root and defines `need` and `build`.
# Whatever these two print goes to standard error, so that standard output belongs to the program that is run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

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

# build PRESET [TARGET]: configures and builds into build/PRESET.
build() {
  need g++ cmake ninja-build
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" --target "${2:-all}" >&2
}
