# bash completion of the emfilter tool: its commands, each command's options and their
# values, and EMF pictures and folders as inputs.
_emfilter() {
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cmd=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "svg png pdf convert trace info images --help --version" -- "$cur"))
        return
    fi
    local render="-o --output -r --recursive -j --jobs --json -q --quiet --sheet --gdi-fallback --module -h --help --version"
    local png="--width --height --dpi --zoom --background --aliased"
    local opts
    case $cmd in
        svg|pdf) opts=$render ;;
        png) opts="$render $png" ;;
        convert) opts="$render $png -f --format" ;;
        trace) opts="--json --summary --resume-check --host64 --leaving-exit --break-every --option112 --module -h --help --version" ;;
        info) opts="--module -h --help --version" ;;
        images) opts="-o --output --module -h --help --version" ;;
        *) return ;;
    esac
    case $prev in
        -f|--format) COMPREPLY=($(compgen -W "svg png pdf" -- "$cur")); return ;;
        --background) COMPREPLY=($(compgen -W "transparent white black" -- "$cur")); return ;;
        -j|--jobs|--width|--height|--dpi|--zoom|--break-every|--option112) return ;;
        --module) COMPREPLY=($(compgen -f -X '!*.so' -- "$cur") $(compgen -d -- "$cur")); return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -X '!*.@(emf|EMF|emz|EMZ)' -- "$cur") $(compgen -d -- "$cur"))
    fi
}
complete -o filenames -F _emfilter emfilter
