# SPDX-License-Identifier: MIT
# bash completion for tunepitch-tune: its options, a device's number or
# name after --device, note names after --tone, files otherwise.  Needs
# nothing beyond bash's own compgen.
_tunepitch_tune() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local options="--list --trace --json --a4 --transpose --flats --strum --channel --rate --channels --device
        --list-devices --tone --version --help"
    case $previous in
    --a4 | --rate | --channels | --channel | --transpose)
        return
        ;;
    --device)
        local IFS=$'\n' devices
        devices=$("${COMP_WORDS[0]}" --list-devices 2>/dev/null | sed -n '2,$s/^ *\([0-9]*\) .*  \(.*\)$/\1\n\2/p')
        mapfile -t COMPREPLY < <(compgen -W "$devices" -- "$current")
        return
        ;;
    --tone)
        if [[ $current != -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "A4 A3 E2 A2 D3 G3 B3 E4 C4 Bb3 Eb4 F4" -- "$current")
            return
        fi
        ;;
    esac
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
}
complete -o filenames -F _tunepitch_tune tunepitch-tune
