# bash completion for teinvox                              -*- shell-script -*-
# The commands, every option and its values, the colour names that `new`
# takes (French and English), palette programs (.bas) for FILE and the
# export formats' extensions for OUT. Loaded by bash-completion, whose
# helpers it uses.

_teinvox()
{
    local cur prev words cword split
    _init_completion -s || return

    local colours="rouge bleu vert jaune blanc noir violet red blue green yellow white black"
    local formats="png gpl pal hex act ase txt css json ggr"

    # An option's value, given after `=` or as the next word.
    case $prev in
        --preview)
            COMPREPLY=($(compgen -W "auto never" -- "$cur"))
            return
            ;;
        -o | --output)
            _filedir
            return
            ;;
        --view)
            COMPREPLY=($(compgen -W "grid strip values" -- "$cur"))
            return
            ;;
        --color)
            COMPREPLY=($(compgen -W "auto always never" -- "$cur"))
            return
            ;;
        --depth)
            COMPREPLY=($(compgen -W "24bit 256" -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "$formats" -- "$cur"))
            return
            ;;
        --swatch)
            COMPREPLY=($(compgen -W "1 8 32" -- "$cur"))
            return
            ;;
    esac
    $split && return

    # The command, after the program's own options; its operands so far,
    # leaving out options and the values given as the next word.
    local i command="" operands=0 format_given=false
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --help | -h | --version | -V)
                [[ $command ]] || return
                ;;
            --preview | -o | --output | --view | --color | --depth | --swatch)
                ((i++))
                ;;
            --format)
                format_given=true
                ((i++))
                ;;
            --format=*)
                format_given=true
                ;;
            -?*) ;;
            *)
                if [[ -z $command ]]; then
                    case ${words[i]} in
                        new | show | export) command=${words[i]} ;;
                        *) return ;;
                    esac
                else
                    ((operands++))
                fi
                ;;
        esac
    done

    local options
    case $command in
        "") options="--help -h --version -V --preview=" ;;
        new) options="-o --output= --help -h" ;;
        show) options="--view= --color= --depth= --json --help -h" ;;
        export) options="--format= --swatch= --help -h" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        # A lone option that takes its value after "=": no blank after it.
        [[ ${#COMPREPLY[@]} == 1 && $COMPREPLY == *= ]] && compopt -o nospace
        return
    fi

    case $command in
        "")
            COMPREPLY=($(compgen -W "new show export" -- "$cur"))
            ;;
        new)
            # The colours are taken in any case; they complete in lower case.
            COMPREPLY=($(compgen -W "$colours" -- "${cur,,}"))
            ;;
        show)
            ((operands == 0)) && _filedir bas
            ;;
        export)
            if ((operands == 0)); then
                _filedir bas
            elif ((operands == 1)); then
                if $format_given; then
                    _filedir
                else
                    _filedir "${formats// /|}"
                fi
            fi
            ;;
    esac
} &&
    complete -F _teinvox teinvox

# ex: filetype=sh
