# fish completion for teinvox: the commands, every option and its values,
# the colour names that `new` takes (French and English), palette programs
# (.bas) for FILE and the export formats' extensions for OUT.

# The operands given after the command so far (options and the values
# given as the next word left out).
function __teinvox_operands
    set -l words (commandline -opc)
    set -l count 0
    set -l seen_command 0
    set -l skip 0
    for word in $words[2..-1]
        if test $skip = 1
            set skip 0
        else if contains -- $word -o --output --preview --view --color --depth --format --swatch
            set skip 1
        else if string match -q -- '-?*' $word
        else if test $seen_command = 0
            set seen_command 1
        else
            set count (math $count + 1)
        end
    end
    echo $count
end

# Whether --format was given (alone or with its value after "=").
function __teinvox_format_given
    string match -q -r -- '^--format(=|$)' (commandline -opc)
end

# Files whose name ends in one of the given extensions (in any case), and
# directories.
function __teinvox_files
    set -l pattern '\.('(string join '|' $argv)')$'
    set -l token (commandline -ct)
    for file in (complete -C "__fish_command_without_completions $token")
        string match -q -- '*/' $file; or string match -qir -- $pattern $file; and echo $file
    end
end

set -l commands new show export
set -l formats png gpl pal hex act ase txt css json ggr

complete -c teinvox -f
complete -c teinvox -n "not __fish_seen_subcommand_from $commands" -a new -d 'Write the palette program without the dialogue'
complete -c teinvox -n "not __fish_seen_subcommand_from $commands" -a show -d 'Show the palette that a program installs'
complete -c teinvox -n "not __fish_seen_subcommand_from $commands" -a export -d 'Write that palette to a file'
complete -c teinvox -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Show the version and exit'
complete -c teinvox -n "not __fish_seen_subcommand_from $commands" -l preview -x -a 'auto never' -d 'Show the palette beside the wizard as the colours are given'
complete -c teinvox -s h -l help -d 'Show the help and exit'

complete -c teinvox -n '__fish_seen_subcommand_from new' -s o -l output -r -F -d 'The file that new writes'
complete -c teinvox -n '__fish_seen_subcommand_from new' -a 'rouge bleu vert jaune blanc noir violet red blue green yellow white black' -d Colour

complete -c teinvox -n '__fish_seen_subcommand_from show' -l view -x -a 'grid strip values' -d 'How the entries are laid out'
complete -c teinvox -n '__fish_seen_subcommand_from show' -l color -x -a 'auto always never' -d 'When to show colours'
complete -c teinvox -n '__fish_seen_subcommand_from show' -l depth -x -a '24bit 256' -d 'The colours of the terminal'
complete -c teinvox -n '__fish_seen_subcommand_from show' -l json -d 'The palette as JSON'
complete -c teinvox -n '__fish_seen_subcommand_from show; and test (__teinvox_operands) = 0' -a '(__teinvox_files bas)'

complete -c teinvox -n '__fish_seen_subcommand_from export' -l format -x -a "$formats" -d 'The format of OUT, whatever its extension'
complete -c teinvox -n '__fish_seen_subcommand_from export' -l swatch -x -a '1 8 32' -d 'The size of an entry in the picture, in pixels'
complete -c teinvox -n '__fish_seen_subcommand_from export; and test (__teinvox_operands) = 0' -a '(__teinvox_files bas)'
complete -c teinvox -n '__fish_seen_subcommand_from export; and test (__teinvox_operands) = 1; and not __teinvox_format_given' -a "(__teinvox_files $formats)"
complete -c teinvox -n '__fish_seen_subcommand_from export; and test (__teinvox_operands) = 1; and __teinvox_format_given' -F
