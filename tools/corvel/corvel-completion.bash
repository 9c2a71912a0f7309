# bash completion for corvel, the command line of Corvel_cfg: its commands, its options and
# the values of those that take a fixed list, port names (the links of the ports folder, the
# COMn of the USB serial devices that exist, the network ports the settings file keeps, and
# the forms rfc2217:// and tcp://) and files. Installed as
# share/bash-completion/completions/corvel; the lists below are checked against the program's
# own (tests/e2e/cli_options_test.cpp), so an option added to corvel must be added here.

_corvel_ports()
{
    local folder=${CORVEL_PORTS_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/velmora/ports}
    local link name n
    for link in "$folder"/COM*; do
        [[ -L $link ]] && printf '%s\n' "${link##*/}"
    done
    # COM33..64 are /dev/ttyUSB0..31, COM65..96 /dev/ttyACM0..31.
    for name in /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $name ]] || continue
        n=${name##*[!0-9]}
        [[ -n $n && $n -lt 32 ]] || continue
        case $name in
        /dev/ttyUSB*) printf 'COM%d\n' $((33 + 10#$n)) ;;
        /dev/ttyACM*) printf 'COM%d\n' $((65 + 10#$n)) ;;
        esac
    done
    # Network ports: those the window added (the settings file's section [network ports]),
    # and the two forms to write one.
    local settings=${folder%/ports}/Quenby.ini
    [[ -n ${CORVEL_PORTS_DIR:-} ]] && settings=${XDG_CONFIG_HOME:-$HOME/.config}/velmora/Quenby.ini
    if [[ -r $settings ]]; then
        sed -n '/^\[network ports\]/I,/^\[/{s/^[^=[]*=[[:space:]]*\([a-zA-Z0-9]*:\/\/[^[:space:]]*\).*/\1/p}' "$settings"
    fi
    printf '%s\n' rfc2217:// tcp://
}

_corvel()
{
    local commands="probe read save diff restart factory-reset upgrade send ports doctor scan"
    local value_options="--port --baud --data-bits --parity --stop --retries --timeout --bind --record --text --checksum --repeat-ms --count --listen-ms"
    local flag_options="--remember --verbose --quiet --json --verify --force --help --version"
    local baud_words="AUTO 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 230400 256000 460800 921600 1024000"
    local parity_words="none odd even"
    local data_bits_words="7 8"
    local stop_words="1 1.5 2"
    local checksum_words="none modbus ccitt-false sum8 xor8 crc8"

    local cur=${COMP_WORDS[COMP_CWORD]}
    local option=""
    # --opt=value reaches here as "--opt" "=" "value" (bash breaks words at '=').
    if [[ $cur == "=" ]]; then
        option=${COMP_WORDS[COMP_CWORD - 1]}
        cur=""
    elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif ((COMP_CWORD >= 1)) && [[ " $value_options " == *" ${COMP_WORDS[COMP_CWORD - 1]} "* ]]; then
        option=${COMP_WORDS[COMP_CWORD - 1]}
    fi

    COMPREPLY=()
    case $option in
    --port | --bind)
        if [[ $cur == /* ]]; then
            COMPREPLY=($(compgen -f -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_corvel_ports)" -- "$cur"))
        fi
        return
        ;;
    --record) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --baud) COMPREPLY=($(compgen -W "$baud_words" -- "$cur")); return ;;
    --parity) COMPREPLY=($(compgen -W "$parity_words" -- "$cur")); return ;;
    --data-bits) COMPREPLY=($(compgen -W "$data_bits_words" -- "$cur")); return ;;
    --stop) COMPREPLY=($(compgen -W "$stop_words" -- "$cur")); return ;;
    --checksum) COMPREPLY=($(compgen -W "$checksum_words" -- "$cur")); return ;;
    --retries | --timeout | --repeat-ms | --count | --listen-ms | --text) return ;;  # a number, or send's text
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$value_options $flag_options" -- "$cur"))
        return
    fi

    # The command given so far (the first word that is no option and no option's value).
    local command="" i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == "=" || ${COMP_WORDS[i + 1]} == "=" ]]; then
            continue
        fi
        if [[ " $value_options " == *" $word "* ]]; then
            ((i++))
            continue
        fi
        if [[ $word != -* && ${COMP_WORDS[i - 1]} != "=" ]]; then
            command=$word
            break
        fi
    done

    case $command in
    "") COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    save | diff) COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur") $(compgen -W "-" -- "$cur")) ;;
    upgrade) COMPREPLY=($(compgen -f -- "$cur")) ;;
    ports) COMPREPLY=($(compgen -f -- "${cur:-/dev/}")) ;;  # the DEVICE of --bind
    esac
}

complete -o filenames -F _corvel corvel
