# bash completion for morvin: its options, and one directory to work in.
# shellcheck shell=bash

_morvin() {
  # shellcheck disable=SC2034 # prev: set by _init_completion, not needed here
  local cur prev words cword
  _init_completion || return

  # The words before this one: options given, and whether a directory is given already.
  local i word given=' ' directory=false only_directory=false
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if ! $only_directory && [[ $word == -- ]]; then
      only_directory=true
    elif ! $only_directory && [[ $word == -?* ]]; then
      given+="$word "
    else
      directory=true
    fi
  done
  [[ $given == *' --help '* || $given == *' -h '* || $given == *' --version '* ]] && return
  # --pictures or a directory, not both; one directory only.
  $directory && return

  if ! $only_directory && [[ $cur == -* ]]; then
    local options=()
    [[ $given == ' ' ]] && options=(--help --version)
    [[ $given == *' --pictures '* ]] || options+=(--pictures --)
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
    return
  fi
  [[ $given == *' --pictures '* ]] && return
  _filedir -d
} && complete -F _morvin morvin
