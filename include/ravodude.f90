! Fortran interfaces to the ravodude module's five routines.
!
! Compile this file with your program (gfortran -c ravodude.f90) and link
! against ravodude.so, or load the module at run time and call through
! procedure pointers of these interfaces. Every argument is passed by address.
!
!   state    the host's real state; temperature and component values are taken
!            from it at the 1-based positions in pos
!   counts   counts(1) is nc, the number of components (0 to 3)
!   results  receives the result(s) from position respos on
!   unused   never read: pass c_null_ptr
!   pos      1-based positions into state
!   respos   1-based position in results of the first result
!   istat    1 when the routine ran to its end; 0 when nc > 3
!
! Which entries of pos and counts each routine reads on every call, and
! which it may read:
!   SU55IF_PUAVMOLW reads pos(1), the position of x(1), and counts(1).
!   SU55IF_PUGENTHM, SU55IF_PUGHCAPMCV and SU55IF_PUGVISC read pos(1), the
!   position of ts, pos(3), the position of x(1), and counts(1); they may
!   read pos(2), whose element is never used.
!   SU55IF_PUGISOC reads what these read and may read pos(2), pos(4) and
!   pos(5), whose elements are never used. It never reads counts(2) and
!   counts(3): a counts array of one element will do. A host supplies every
!   entry that a routine may read.
! Elements of state read: x(1) to x(nc) when 1 <= nc <= 3; ts by all but
! SU55IF_PUAVMOLW when 1 <= nc <= 3, and by SU55IF_PUGENTHM also when
! nc <= 0. None when nc > 3.
!
! See ravodude.h for the meaning of each result.
module ravodude
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t, c_ptr
  implicit none
  private
  public :: su55if_puavmolw, su55if_pugenthm, su55if_pughcapmcv, su55if_pugisoc, su55if_pugvisc

  interface
    ! Mean molar mass.
    subroutine su55if_puavmolw(state, counts, results, unused, pos, respos, istat) &
        bind(C, name="SU55IF_PUAVMOLW")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: state(*)
      integer(c_int64_t), intent(in) :: counts(*)
      real(c_double), intent(inout) :: results(*)
      type(c_ptr), value :: unused
      integer(c_int64_t), intent(in) :: pos(*)
      integer(c_int64_t), intent(in) :: respos
      integer(c_int64_t), intent(out) :: istat
    end subroutine su55if_puavmolw

    ! Molar enthalpy.
    subroutine su55if_pugenthm(state, counts, results, unused, pos, respos, istat) &
        bind(C, name="SU55IF_PUGENTHM")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: state(*)
      integer(c_int64_t), intent(in) :: counts(*)
      real(c_double), intent(inout) :: results(*)
      type(c_ptr), value :: unused
      integer(c_int64_t), intent(in) :: pos(*)
      integer(c_int64_t), intent(in) :: respos
      integer(c_int64_t), intent(out) :: istat
    end subroutine su55if_pugenthm

    ! Molar heat capacity.
    subroutine su55if_pughcapmcv(state, counts, results, unused, pos, respos, istat) &
        bind(C, name="SU55IF_PUGHCAPMCV")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: state(*)
      integer(c_int64_t), intent(in) :: counts(*)
      real(c_double), intent(inout) :: results(*)
      type(c_ptr), value :: unused
      integer(c_int64_t), intent(in) :: pos(*)
      integer(c_int64_t), intent(in) :: respos
      integer(c_int64_t), intent(out) :: istat
    end subroutine su55if_pughcapmcv

    ! Competitive Langmuir loading of every component: nc results.
    subroutine su55if_pugisoc(state, counts, results, unused, pos, respos, istat, &
        unused8, unused9, unused10, unused11) bind(C, name="SU55IF_PUGISOC")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: state(*)
      integer(c_int64_t), intent(in) :: counts(*)
      real(c_double), intent(inout) :: results(*)
      type(c_ptr), value :: unused
      integer(c_int64_t), intent(in) :: pos(*)
      integer(c_int64_t), intent(in) :: respos
      integer(c_int64_t), intent(out) :: istat
      type(c_ptr), value :: unused8, unused9, unused10, unused11
    end subroutine su55if_pugisoc

    ! Mixture viscosity.
    subroutine su55if_pugvisc(state, counts, results, unused, pos, respos, istat) &
        bind(C, name="SU55IF_PUGVISC")
      import :: c_double, c_int64_t, c_ptr
      real(c_double), intent(in) :: state(*)
      integer(c_int64_t), intent(in) :: counts(*)
      real(c_double), intent(inout) :: results(*)
      type(c_ptr), value :: unused
      integer(c_int64_t), intent(in) :: pos(*)
      integer(c_int64_t), intent(in) :: respos
      integer(c_int64_t), intent(out) :: istat
    end subroutine su55if_pugvisc
  end interface
end module ravodude
