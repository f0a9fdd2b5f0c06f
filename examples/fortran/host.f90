! A Fortran host: temperature at position 7 of its state, three component
! values from position 9, results from position 2. Checks a few published
! values bit for bit and stops with an error if one differs.
program host
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t, c_null_ptr
  use ravodude
  implicit none
  real(c_double) :: state(11), results(4)
  integer(c_int64_t) :: counts(3), pos(5), respos, istat
  integer :: failures

  failures = 0
  state = 0
  state(7) = 300.0_c_double
  state(9:11) = [0.2_c_double, 0.3_c_double, 0.5_c_double]
  counts = [3_c_int64_t, 0_c_int64_t, 0_c_int64_t]
  pos = [7_c_int64_t, 8_c_int64_t, 9_c_int64_t, 8_c_int64_t, 8_c_int64_t]
  respos = 2

  call su55if_pughcapmcv(state, counts, results, c_null_ptr, pos, respos, istat)
  call expect('heat capacity', results(2), 0.074040129041198721_c_double, istat)
  call su55if_pugenthm(state, counts, results, c_null_ptr, pos, respos, istat)
  call expect('enthalpy', results(2), 1.9879779166612701_c_double, istat)
  call su55if_pugvisc(state, counts, results, c_null_ptr, pos, respos, istat)
  call expect('viscosity', results(2), 0.000561857206375202_c_double, istat)
  call su55if_pugisoc(state, counts, results, c_null_ptr, pos, respos, istat, &
                      c_null_ptr, c_null_ptr, c_null_ptr, c_null_ptr)
  call expect('loading 1', results(2), 0.00035684699905727801_c_double, istat)
  call expect('loading 2', results(3), 0.0_c_double, istat)
  call expect('loading 3', results(4), 0.0032181424883308469_c_double, istat)

  ! The molar mass reads its component values from pos(1).
  pos(1) = 9
  call su55if_puavmolw(state, counts, results, c_null_ptr, pos, respos, istat)
  call expect('molar mass', results(2), 70.90500144958496_c_double, istat)

  if (failures > 0) error stop 'values differ'
  print '(a)', 'fortran host: all values bit for bit'

contains

  subroutine expect(what, got, want, istat)
    character(*), intent(in) :: what
    real(c_double), intent(in) :: got, want
    integer(c_int64_t), intent(in) :: istat
    if (transfer(got, 0_c_int64_t) /= transfer(want, 0_c_int64_t) .or. istat /= 1) then
      print '(a, a, es25.17, a, es25.17)', what, ': got ', got, ' want ', want
      failures = failures + 1
    end if
  end subroutine expect
end program host
