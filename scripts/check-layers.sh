#!/usr/bin/env bash
# Prints the include graph between the product's source folders, as read from
# the `#include "folder/..."` lines of their sources (tests and benchmarks
# left out), and fails when the graph has a cycle (a folder must never
# include, directly or through others, a folder that includes it back) or
# when a folder includes a folder its library does not link: each folder's
# CMakeLists.txt builds it with vela_folder_library(... LINKS ...), and those
# links are the layer graph the includes must stay within.
#
# Usage: scripts/check-layers.sh [--folders a,b,...] [source root]
#   --folders  check only these folders and the includes between them
#              (default: every product folder)
#   root       the source tree (default: this checkout)
# Exit status: 0 when the includes have no cycle and stay within the links,
# 1 otherwise, 2 on a usage error or when the root holds no sources.
set -euo pipefail

folders=(app config display engine link location publish recording settings sim tools zones)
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

# The folder a library target is built from.
folder_of_library() {
    case "$1" in
        vela_anchorfile | vela_location) echo location ;;
        vela_recording | vela_recorder) echo recording ;;
        vela_assembly) echo engine ;;
        vela_toolsupport) echo tools ;;
        vela_simcore | vela_simlink) echo sim ;;
        vela_*) echo "${1#vela_}" ;;
    esac
}

# The folders a folder's library links, from its vela_folder_library() call;
# nothing for a folder built otherwise (the tools' programs).
linked_folders() {
    local cmake="$root/$1/CMakeLists.txt" library
    [[ -f "$cmake" ]] || return 0
    tr '\n' ' ' < "$cmake" | grep -oE 'vela_folder_library\([^)]*\)' \
        | sed -E 's/.*LINKS//; s/\)$//' | tr ' ' '\n' | grep -E '^vela_' \
        | while read -r library; do folder_of_library "$library"; done | sort -u
}

unlinked=()
for edge in "${edges[@]+"${edges[@]}"}"; do
    from="${edge%% *}"
    to="${edge#* }"
    grep -q 'vela_folder_library' "$root/$from/CMakeLists.txt" 2>/dev/null || continue
    linked_folders "$from" | grep -qx "$to" || unlinked+=("$from -> $to")
done
if [[ ${#unlinked[@]} -gt 0 ]]; then
    echo "Includes outside the layer graph (the folder's library does not link the folder it includes):" >&2
    printf '  %s\n' "${unlinked[@]}" >&2
    exit 1
fi

# tsort orders the folders and names the folders of any loop it finds.
if ! loops=$(printf '%s\n' "${edges[@]+"${edges[@]}"}" | tsort 2>&1 >/dev/null) || [[ -n "$loops" ]]; then
    echo "Include cycle between folders:" >&2
    printf '%s\n' "$loops" | sed 's/^tsort: /  /' >&2
    exit 1
fi
echo "No include cycle between folders; every include stays within the libraries' links."
