# SPDX-License-Identifier: MIT
# bash completion for tunepitch-tune: its options, a device's number or
# name after --device, note names after --tone, the instruments, their
# tunings and the temperaments as the program itself lists them, files
# otherwise.  Needs nothing beyond bash's own compgen.
_tunepitch_tune() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local options="--list --trace --json --a4 --transpose --flats --strum --instrument --tuning --capo --target
        --temperament --key --scala --kbm --in-tune --channel --rate --channels --device --list-devices
        --list-instruments --tone --version --help"
    local program=${COMP_WORDS[0]} names
    # --strum=MODE: where '=' breaks words (bash's default) the mode is
    # a word of its own after "--strum" "=", else it follows "--strum=".
    local modes="auto all one"
    if [[ $previous == --strum && $current == = ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$modes")
        return
    elif [[ $previous == = && ${COMP_WORDS[COMP_CWORD - 2]} == --strum ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$modes" -- "$current")
        return
    elif [[ $current == --strum=* ]]; then
        mapfile -t COMPREPLY < <(compgen -P --strum= -W "$modes" -- "${current#--strum=}")
        return
    fi
    case $previous in
    --a4 | --rate | --channels | --channel | --transpose | --capo | --in-tune | --target | --key)
        return
        ;;
    --instrument)
        names=$("$program" --list-instruments 2>/dev/null | cut -d ' ' -f 1 | uniq)
        mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
        return
        ;;
    --tuning)
        # The tunings of the instrument given before, else of every one.
        local instrument="" i
        for ((i = 1; i < COMP_CWORD - 1; i++)); do
            [[ ${COMP_WORDS[i]} == --instrument ]] && instrument=${COMP_WORDS[i + 1]}
        done
        names=$("$program" --list-instruments 2>/dev/null | awk -v i="$instrument" 'i == "" || $1 == i { print $2 }' | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
        return
        ;;
    --temperament)
        # The line after --temperament's in --help names them.
        names=$("$program" --help 2>/dev/null | sed -n '/^  --temperament /{n;s/,/ /g;p}')
        mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
        return
        ;;
    --scala | --kbm)
        local extension=scl
        [[ $previous == --kbm ]] && extension=kbm
        mapfile -t COMPREPLY < <(compgen -d -- "$current"; compgen -f -X "!*.$extension" -- "$current")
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
