# SPDX-License-Identifier: MIT
# bash completion for kovra(1): the commands, their options, codepage names,
# and cue sheets (*.cue) as the operand. It needs nothing from the
# bash-completion package, so that sourcing it alone is enough.

_kovra() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="info read verify split merge extract"
    local common="--codepage= --max-open-files= --quiet --verbose --help --version"
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$current"))
        return
    fi

    local options
    case ${COMP_WORDS[1]} in
    info) options="--json --hashes --no-progress --no-data-files $common" ;;
    read) options="--output= --offset= --size= --track= --raw --wav --gaps= --sha256 --md5 --no-progress $common" ;;
    verify) options="--json --no-edc --hashes --no-progress $common" ;;
    split) options="--directory= --keep-going --no-progress $common" ;;
    merge) options="--output= --keep-going --no-progress $common" ;;
    extract) options="--directory= --raw --gaps= --keep-going --no-progress $common" ;;
    *) return ;;
    esac

    # The argument of an option, given as "--name value" or "--name=value".
    local option=$previous argument=$current
    if [[ $current == --*=* ]]; then
        option=${current%%=*}
        argument=${current#*=}
    elif [ "$current" = "=" ]; then
        option=$previous
        argument=
    elif [ "$previous" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    case $option in
    --codepage)
        COMPREPLY=($(compgen -W "utf-8 1250 1251 1252 1253 1254 1256 1257 1258 874 932 936 \
            949 950 ascii koi8-r koi8-u shift_jis gbk euc-kr big5 tis-620 iso-8859-1 \
            iso-8859-2 iso-8859-5 iso-8859-15" -- "$argument"))
        return
        ;;
    --gaps)
        COMPREPLY=($(compgen -W "own previous none" -- "$argument"))
        return
        ;;
    -o | --output)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$argument"))
        return
        ;;
    -d | --directory)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$argument"))
        return
        ;;
    --offset | --size | --track | --max-open-files)
        return
        ;;
    esac

    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$current"))
        # An option that takes an argument goes on right after its "=".
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$current") $(compgen -f -X '!*.[cC][uU][eE]' -- "$current"))
}

complete -F _kovra kovra
