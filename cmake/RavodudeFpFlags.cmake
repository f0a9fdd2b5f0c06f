# The compilers whose floating-point flags RavodudeFlags.cmake knows: GCC and
# Clang (-ffp-contract=off -fno-fast-math) and MSVC-style drivers of MSVC and
# Clang (/fp:precise). Any other compiler stops the configuration, naming the
# flags it would need, since its defaults may contract, reassociate or flush
# and so change results.
function(ravodude_check_fp_flags compiler_id)
  if(compiler_id STREQUAL "IntelLLVM")
    set(needed "-fp-model=precise -ffp-contract=off (/fp:precise /Qfma- with its MSVC-style driver), "
               "since its default floating-point model is fast")
  elseif(compiler_id MATCHES "^(GNU|Clang|AppleClang|MSVC)$")
    return()
  else()
    set(needed "the flags that give IEEE binary64 arithmetic in source order: no fast-math, no "
               "contraction into fused multiply-add, no flush-to-zero (on a GCC-like driver "
               "-ffp-contract=off -fno-fast-math, on an MSVC-like one /fp:precise)")
  endif()
  string(CONCAT needed ${needed})
  message(FATAL_ERROR "ravodude: the build does not set the floating-point flags of the "
                      "${compiler_id} C++ compiler. It would need ${needed}. Use GCC, Clang or MSVC.")
endfunction()
