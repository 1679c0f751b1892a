#!/usr/bin/env bash
# manual_test.sh SOURCE_DIR VELMORA_ENCODE
# Every option velmora-encode's --help names is in its manual page and offered by its bash
# completion, and the completion offers nothing the program does not know; both manual
# pages format without a warning; the completion answers as a user pressing Tab expects.
set -euo pipefail
source_dir=$1
program=$2
page=$source_dir/packaging/man/velmora-encode.1
completion=$source_dir/packaging/completion/velmora-encode
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The options a text names: words that start with one or two dashes and a letter.
options_in() {
  grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}

help_options=$("$program" --help | options_in)
page_options=$(sed -e 's/\\-/-/g' -e 's/\\f[RBIP]//g' "$page" | options_in)
completion_options=$(sed -n "/compgen -W '-o/,/' -- /p" "$completion" |
                     sed -e "s/.*compgen -W '//" -e "s/' -- .*//" | options_in)
[ -n "$help_options" ] || fail "--help names no option"
[ -n "$completion_options" ] || fail "the completion offers no option"

for option in $help_options; do
  grep -qxF -- "$option" <<<"$page_options" || fail "$option is in --help but not in the manual page"
  grep -qxF -- "$option" <<<"$completion_options" || fail "$option is in --help but not offered by the completion"
done
for option in $completion_options; do
  grep -qxF -- "$option" <<<"$help_options" || fail "the completion offers $option, which --help does not name"
done

for manual in "$source_dir"/packaging/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$manual") formats with warnings: $warnings"
done

bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$bash_completion" ]; then
  fail "bash-completion is missing; ./scripts/install-deps.sh installs it"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder/albums"
touch "$work/folder/front.jpg" "$work/folder/back.png" "$work/folder/notes.txt"

# What Tab offers for a command line (the cursor at its end), in the folder $work/folder.
complete_line() {
  (cd "$work/folder" && bash -c '
    source "$1"; source "$2"
    COMP_LINE=$3; COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _velmora_encode velmora-encode "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$bash_completion" "$completion" "$1")
}

while IFS='|' read -r line expected; do
  got=$(complete_line "$line")
  [ "$got" = "$expected" ] || fail "Tab after '$line' offers '$got', expected '$expected'"
done <<'EOF'
velmora-encode -m |f j m s 
velmora-encode -b 3|32 320 
velmora-encode --if-exists=|overwrite rename skip 
velmora-encode --replay|--replaygain --replaygain-album 
velmora-encode --no-|--no-copyright --no-cover --no-id3v1 
velmora-encode -o |albums 
velmora-encode --cover |albums back.png front.jpg 
velmora-encode --title |
velmora-encode -q |0 1 2 3 4 5 6 7 8 9 
velmora-encode --ma|--manifest 
EOF

[ "$failures" -eq 0 ] || exit 1
echo "manual pages and completion agree with velmora-encode --help"
