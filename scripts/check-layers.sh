#!/usr/bin/env bash
# Prints the include graph between the product's source folders, as read from
# the `#include "folder/..."` lines of their sources (tests and benchmarks
# left out), and fails when the graph has a cycle: a folder must never
# include, directly or through others, a folder that includes it back.
#
# Usage: scripts/check-layers.sh [--folders a,b,...] [source root]
#   --folders  check only these folders and the includes between them
#              (default: every product folder)
#   root       the source tree (default: this checkout)
# Exit status: 0 without a cycle, 1 with one, 2 on a usage error or when the
# root holds no sources.
set -euo pipefail

folders=(app config display engine link location publish recording settings tools zones)
if [[ "${1:-}" == "--folders" ]]; then
    [[ -n "${2:-}" ]] || { echo "check-layers: --folders needs a list" >&2; exit 2; }
    IFS=',' read -r -a folders <<< "$2"
    shift 2
fi
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [[ ! -d "$root/location" ]]; then
    echo "check-layers: no sources under $root" >&2
    exit 2
fi

is_folder() {
    local candidate="$1" folder
    for folder in "${folders[@]}"; do
        [[ "$candidate" == "$folder" ]] && return 0
    done
    return 1
}

# "from to" for every include of another folder, once each.
edges=()
while read -r from to; do
    if is_folder "$to" && [[ "$from" != "$to" ]]; then
        edges+=("$from $to")
    fi
done < <(cd "$root" && for folder in "${folders[@]}"; do
             [[ -d "$folder" ]] || continue
             grep -rHoE --include='*.h' --include='*.cpp' \
                 '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_.-]+/' "$folder" || true
         done | sed -E 's#^([^/]+)/[^:]*:.*"([^/]+)/$#\1 \2#' | sort -u)

echo "Folder include graph (folder -> folders it includes):"
for folder in "${folders[@]}"; do
    [[ -d "$root/$folder" ]] || continue
    targets=()
    for edge in "${edges[@]+"${edges[@]}"}"; do
        [[ "${edge%% *}" == "$folder" ]] && targets+=("${edge#* }")
    done
    echo "  $folder -> ${targets[*]:-(none)}"
done

# tsort orders the folders and names the folders of any loop it finds.
if ! loops=$(printf '%s\n' "${edges[@]+"${edges[@]}"}" | tsort 2>&1 >/dev/null) || [[ -n "$loops" ]]; then
    echo "Include cycle between folders:" >&2
    printf '%s\n' "$loops" | sed 's/^tsort: /  /' >&2
    exit 1
fi
echo "No include cycle between folders."
