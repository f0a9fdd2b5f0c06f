# Bash completion of ravodude-eval: its long options, the names that
# --property takes, and file names after --states and --module. The options
# and the names are read from the program's own --help, so that they follow
# its option table.
_ravodude_eval() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local program=${COMP_WORDS[0]/#\~/$HOME} help
  COMPREPLY=()
  case $prev in
    --states | --module)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --separator)
      COMPREPLY=(, "';'")
      return 0
      ;;
    -t | --temperature | -x | --composition | --from | --to | --step | --points)
      return 0
      ;;
  esac
  help=$("$program" --help 2>/dev/null) || return 0
  if [[ $prev == --property ]]; then
    # A name after the last comma typed, with what comes before it.
    local typed=${cur%"${cur##*,}"} names
    names=$(sed -n 's/^--property takes a comma-separated list of \(.*\),$/\1/p' <<<"$help" | tr -d ',')
    compopt -o nospace 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -P "$typed" -W "$names" -- "${cur##*,}")
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$help")" -- "$cur")
  fi
  return 0
}
complete -F _ravodude_eval ravodude-eval
