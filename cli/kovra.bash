# SPDX-License-Identifier: MIT
# bash completion for kovra(1): the commands, their options, codepage names,
# and cue sheets (*.cue) as the operand, file names with spaces and other
# special characters quoted as one word. It needs nothing from the
# bash-completion package, so that sourcing it alone is enough.

# The word as the shell will pass it: without its opening quote, and without
# the backslashes that escape characters outside single quotes ("Game\ N"
# is "Game N"). compgen matches names against this, not the typed word.
_kovra_dequote() {
    local word=$1 plain= index=0 character
    case $word in
    \'*)
        plain=${word#\'}
        plain=${plain%\'}
        ;;
    *)
        [[ $word == \"* ]] && word=${word#\"} && word=${word%\"}
        while [ "$index" -lt "${#word}" ]; do
            character=${word:index:1}
            if [ "$character" = "\\" ]; then
                index=$((index + 1))
                character=${word:index:1}
            fi
            plain+=$character
            index=$((index + 1))
        done
        ;;
    esac
    printf '%s' "$plain"
}

# The names that start with a typed word, of cue sheets and directories
# ("cue"), of directories ("directory") or of any file ("any"): one element of COMPREPLY each, whatever
# characters they hold, quoted by readline when it inserts one (compopt -o
# filenames).
_kovra_files() {
    local prefix
    prefix=$(_kovra_dequote "$2")
    compopt -o filenames 2>/dev/null
    if [ "$1" = cue ]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$prefix"; compgen -f -X '!*.[cC][uU][eE]' -- "$prefix")
    elif [ "$1" = directory ]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$prefix")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$prefix")
    fi
}

_kovra() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="info read verify split merge extract"
    local common="--codepage= --max-open-files= --quiet --strict --verbose --help --version"
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$current"))
        return
    fi

    local options
    case ${COMP_WORDS[1]} in
    info) options="--json --hashes --no-progress --no-data-files $common" ;;
    read) options="--output= --offset= --size= --track= --raw --wav --gaps= --sha256 --md5 --no-progress $common" ;;
    verify) options="--json --no-edc --hashes --dat= --recursive --jobs= --no-progress $common" ;;
    split) options="--directory= --keep-going --no-progress $common" ;;
    merge) options="--output= --keep-going --no-progress $common" ;;
    extract) options="--directory= --raw --flac --names= --gaps= --keep-going --no-progress $common" ;;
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
    --names)
        COMPREPLY=($(compgen -W "dump title" -- "$argument"))
        return
        ;;
    # The options that take a file or a directory.
    -o | --output | --dat)
        _kovra_files any "$argument"
        return
        ;;
    -d | --directory)
        _kovra_files directory "$argument"
        return
        ;;
    --offset | --size | --track | --max-open-files | -j | --jobs)
        return
        ;;
    esac

    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$current"))
        # An option that takes an argument goes on right after its "=".
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    _kovra_files cue "$current"
}

complete -F _kovra kovra
