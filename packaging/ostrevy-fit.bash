# bash completion for ostrevy-fit: the options (from its --help, so new ones
# complete too), the values of those that take a word, and data files.
_ostrevy_fit() {
    local cur prev words cword
    _init_completion || return

    case $prev in
        --support) COMPREPLY=($(compgen -W 'fixed estimate' -- "$cur")); return ;;
        --model) COMPREPLY=($(compgen -W 'triangular tsp gtsp utsp' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W 'tsv csv jsonl' -- "$cur")); return ;;
        --files-from) _filedir; return ;;
        --a | --m | --b | --n | --intervals | --level | --seed | --bootstrap | --jobs | --quantiles) return ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        options=$("$1" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir
}
complete -F _ostrevy_fit ostrevy-fit
