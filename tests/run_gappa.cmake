# Runs Gappa on one proof and fails unless it proves every goal.
#   -DGAPPA=program -DPROOF=file.g
# Optional:
#   -DCLAIMED=text -DTIGHTER=text: the same proof with its claimed bound
#     replaced by one below the truth must fail, or the proof proves nothing.
#   -DTABLES=exp_tables.h: every constant the proof names cN must be the
#     tables' fast_poly[N-2], so that new coefficients need the proof again.
#   -DCODE=file -DCODE_TEXT=text: the code must state the proved bound so.
if(NOT EXISTS "${PROOF}")
  message(FATAL_ERROR "no proof ${PROOF}")
endif()
file(READ "${PROOF}" text)

function(run_gappa input expect_success)
  get_filename_component(name "${PROOF}" NAME_WE)
  set(copy "${OUT_DIR}/${name}_checked.g")
  file(WRITE "${copy}" "${input}")
  execute_process(COMMAND "${GAPPA}" "${copy}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_success AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROOF}: Gappa did not prove it:\n${out}${err}")
  endif()
  if(NOT expect_success AND rc EQUAL 0)
    message(FATAL_ERROR "${PROOF}: still proved with a bound below the truth; the proof is vacuous")
  endif()
  message("${out}")
endfunction()

if(TABLES)
  file(READ "${TABLES}" tables)
  if(NOT tables MATCHES "fast_poly\\[4\\] = {([^}]*)}")
    message(FATAL_ERROR "${TABLES}: no fast_poly")
  endif()
  string(REPLACE " " "" coefficients "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" coefficients "${coefficients}")
  set(n 2)
  foreach(c IN LISTS coefficients)
    if(NOT text MATCHES "\nc${n} = ${c};")
      message(FATAL_ERROR "${PROOF}: c${n} is not the tables' ${c}; run the proof for the new coefficients")
    endif()
    math(EXPR n "${n} + 1")
  endforeach()
endif()

if(CODE)
  file(READ "${CODE}" code)
  string(FIND "${code}" "${CODE_TEXT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CODE} does not say \"${CODE_TEXT}\", the bound ${PROOF} proves")
  endif()
endif()

run_gappa("${text}" TRUE)
if(CLAIMED)
  string(FIND "${text}" "${CLAIMED}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROOF}: no bound ${CLAIMED} to tighten")
  endif()
  string(REPLACE "${CLAIMED}" "${TIGHTER}" tight "${text}")
  run_gappa("${tight}" FALSE)
endif()
