# SU55IF_PUAVMOLW inside its window (PUAVMOLW_window, properties.h): for
# 1 <= nc <= 3 component values each zero or of magnitude 2^x_low to below
# 2^x_high, every operation of the routine (molar_mass.cpp) has operands
# and a result that are zero or normal and below 2^1023: nothing to flush,
# nothing to trap. Run by run_proofs.sh --in, which takes the constants and
# the window from the sources.
# gappa without automatic dichotomy
# must fail with: PUAVMOLW_x_high -> 1b1020
# must fail with: PUAVMOLW_x_fix -> -1052
#
# The widenings pass real limits: a value just below 2^1020 times amw(3)
# overflows; and with values down to 2^-1000, x(1) = 2^-1000 and
# x(2) = -0x1.c65add5ca831ep-1000 give x(1) amw(1) + x(2) amw(2) =
# 2^-1046, subnormal.
#
# A value in the window is zero or a double of magnitude at least
# 2^x_low, so a multiple of 2^(x_low - 52) = 2^x_fix: the hypotheses are
# that, and the magnitude bound. The sum over nc components is each prefix
# of the sum over three, so the three prefixes cover every nc; the first
# is 0 + x(1) amw(1), whose operand 0 is zero.

@rnd = float<ieee_64, ne>;

x1 = rnd(x1_);
x2 = rnd(x2_);
x3 = rnd(x3_);
p1 rnd= x1 * amw_0;
p2 rnd= x2 * amw_1;
p3 rnd= x3 * amw_2;
s2 rnd= p1 + p2;
s3 rnd= s2 + p3;

{
  @FIX(x1, PUAVMOLW_x_fix) /\ |x1| <= PUAVMOLW_x_high /\
  @FIX(x2, PUAVMOLW_x_fix) /\ |x2| <= PUAVMOLW_x_high /\
  @FIX(x3, PUAVMOLW_x_fix) /\ |x3| <= PUAVMOLW_x_high
  ->
  @FIX(p1, -1022) /\ |p1| <= 1b1023 /\
  @FIX(p2, -1022) /\ |p2| <= 1b1023 /\
  @FIX(p3, -1022) /\ |p3| <= 1b1023 /\
  @FIX(s2, -1022) /\ |s2| <= 1b1023 /\
  @FIX(s3, -1022) /\ |s3| <= 1b1023
}
