# bash completion for morvin-convert: its options and their values, and the kinds of file each
# place takes (the converter's table of kinds; its tests hold the two together). MORVIN's own
# files are not offered as outputs unless --force is given.
# shellcheck shell=bash

# The files of the pattern, but for MORVIN's own files unless they may be written.
_morvin_convert_outputs() {
  local pattern=$1 force=$2 i name
  _filedir "$pattern"
  $force && return
  for i in "${!COMPREPLY[@]}"; do
    name=${COMPREPLY[i]##*/}
    case ${name^^} in
      UNDO.BSV | UNDO2.BSV | DEFAULT.PAL | TOOLS.ICO) unset 'COMPREPLY[i]' ;;
    esac
  done
  COMPREPLY=("${COMPREPLY[@]}")
}

_morvin_convert() {
  local cur prev words cword split
  _init_completion -s || return

  local pictures='png|gif|bmp|jpg|jpeg'
  local written='png|gif|bmp'
  local palettes='pal|gpl|act|hex|dat'
  local inputs="$pictures|bsv|$palettes"
  local outputs="$written|bsv|mrg|$palettes|bas"
  local with_value='--palette|--colours|--colors|--match|--transparent|--crop|--scale|--at|--tiles|--gap|--out|--from|--to'

  case $prev in
    --palette)
      _filedir "@($palettes)"
      return
      ;;
    --match)
      mapfile -t COMPREPLY < <(compgen -W 'perceptual max-channel' -- "$cur")
      return
      ;;
    --from)
      mapfile -t COMPREPLY < <(compgen -W "${inputs//|/ }" -- "$cur")
      return
      ;;
    --to)
      mapfile -t COMPREPLY < <(compgen -W "${outputs//|/ }" -- "$cur")
      return
      ;;
    --out)
      _filedir -d
      return
      ;;
    --colours | --colors | --transparent | --crop | --scale | --at | --tiles | --gap)
      return # numbers, nothing to offer
      ;;
  esac
  $split && return

  # The words so far that are files, and the options given (each is taken once).
  local i word files=() given=' ' only_files=false
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if $only_files || [[ $word == - || $word != -* ]]; then
      files+=("$word")
    elif [[ $word == -- ]]; then
      only_files=true
    else
      given+="${word%%=*} "
      [[ $word == @($with_value) ]] && ((i++))
    fi
  done
  [[ $given == *' --help '* || $given == *' -h '* || $given == *' --version '* ]] && return

  if ! $only_files && [[ $cur == -* ]]; then
    local option options=()
    for option in --palette --colours --dither --match --transparent --crop --fit --scale \
      --remove-black --at --basic --data --tiles --gap --mask --out --from --to --force \
      --help --version; do
      [[ $given == *" $option "* ]] || options+=("$option")
    done
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
    return
  fi

  # With --out every file is an input; else the first is the input and the second the output,
  # of a kind that the input's kind becomes.
  if [[ $given == *' --out '* || ${#files[@]} == 0 ]]; then
    _filedir "@($inputs)"
    return
  fi
  ((${#files[@]} == 1)) || return
  local force=false
  [[ $given == *' --force '* ]] && force=true
  local kind=${files[0]##*.}
  if [[ ${files[0]} == - ]]; then
    kind=
    for ((i = 1; i < cword - 1; i++)); do
      [[ ${words[i]} == --from ]] && kind=${words[i + 1]}
      [[ ${words[i]} == --from=* ]] && kind=${words[i]#--from=}
    done
  fi
  case ${kind,,} in
    @($pictures))
      local targets="$written|bsv|mrg"
      [[ $given == *' --data '* ]] && targets+='|bas'
      _morvin_convert_outputs "@($targets)" "$force"
      ;;
    bsv) _morvin_convert_outputs "@($written|mrg|bas)" "$force" ;;
    @($palettes)) _morvin_convert_outputs "@($palettes)" "$force" ;;
    *) _morvin_convert_outputs "@($outputs)" "$force" ;;
  esac
} && complete -F _morvin_convert morvin-convert
