# bash completion for morvin-convert: its options, and the kinds of file each place takes.
# shellcheck shell=bash

_morvin_convert() {
  local cur prev words cword
  _init_completion || return

  local inputs='png|gif|bmp|jpg|jpeg|bsv|pal|gpl|act|hex'
  local outputs='png|gif|bsv|mrg|pal|gpl|act|hex|bas'
  local palettes='pal|gpl|act|hex'
  local with_value='--palette|--colours|--transparent|--crop|--scale|--at'

  case $prev in
    --palette)
      _filedir "@($palettes)"
      return
      ;;
    --colours | --transparent | --crop | --scale | --at)
      return  # a number or numbers, nothing to offer
      ;;
    --help | --version)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--palette --colours --dither --transparent --crop
      --fit --scale --remove-black --at --basic --help --version' -- "$cur")
    return
  fi

  # Which file this is: the words so far that are neither options nor their values.
  local i files=0
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} == @($with_value) ]]; then
      ((i++))
    elif [[ ${words[i]} != -* ]]; then
      ((files++))
    fi
  done
  case $files in
    0) _filedir "@($inputs)" ;;
    1) _filedir "@($outputs)" ;;
  esac
} && complete -F _morvin_convert morvin-convert
