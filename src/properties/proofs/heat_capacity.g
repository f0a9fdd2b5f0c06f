# SU55IF_PUGHCAPMCV inside its window (PUGHCAPMCV_window, properties.h):
# for 1 <= nc <= 3, t_low <= ts < t_high and component values each zero or
# of magnitude 2^x_low to below 2^x_high, every operation of the routine
# (heat_capacity.cpp) has operands and a result that are zero or normal
# and below 2^1023: nothing to flush, nothing to trap. Run by
# run_proofs.sh --in, which takes the constants and the window from the
# sources.
# gappa without automatic dichotomy
# must fail with: PUGHCAPMCV_x_fix -> -1052
# must fail with: PUGHCAPMCV_x_high -> 1b1020
#
# The widening passes a real limit: with values down to 2^-1000, at 300 K
# x = (2^-1000, -0x1.6de3cfc22e8fcp-999) gives x(1) cp(1) + x(2) cp(2) =
# 2^-1046, subnormal. Values up to 2^1020 overflow: at 2^27 K the cubic
# term alone is near 2^55.
#
# A value in the window is zero or a double of magnitude at least
# 2^x_low, so a multiple of 2^(x_low - 52) = 2^x_fix: the hypotheses are
# that, and the bounds. Components are evaluated in pairs in the power
# form and an odd last one in the nested form: component 1 in either,
# component 2 in the power form, component 3 in the nested one. The sums
# of nc = 2 and 3 share their prefix; the first term of each is added to
# 0, whose operand 0 is zero. The polynomials have roots in the window
# (about 89 K for component 1, 71 K for component 3): a sum may cancel to
# zero, never to a subnormal, since every term is a multiple of a power
# of two that Gappa follows (@FIX) through each rounded operation.

@rnd = float<ieee_64, ne>;

T = rnd(T_);
x1 = rnd(x1_);
x2 = rnd(x2_);
x3 = rnd(x3_);

# The power form (cp_power), components 1 and 2.
t2 rnd= T * T;
t3 rnd= t2 * T;
bt1 rnd= cpb_0 * T;
ab1 rnd= cpa_0 + bt1;
ct1 rnd= cpc_0 * t2;
abc1 rnd= ab1 + ct1;
dt1 rnd= cpd_0 * t3;
cpp1 rnd= abc1 + dt1;
bt2 rnd= cpb_1 * T;
ab2 rnd= cpa_1 + bt2;
ct2 rnd= cpc_1 * t2;
abc2 rnd= ab2 + ct2;
dt2 rnd= cpd_1 * t3;
cpp2 rnd= abc2 + dt2;
# The nested form (cp_nested), components 1 and 3.
d1 rnd= cpd_0 * T;
dc1 rnd= d1 + cpc_0;
dct1 rnd= dc1 * T;
dcb1 rnd= dct1 + cpb_0;
dcbt1 rnd= dcb1 * T;
cpn1 rnd= dcbt1 + cpa_0;
d3 rnd= cpd_2 * T;
dc3 rnd= d3 + cpc_2;
dct3 rnd= dc3 * T;
dcb3 rnd= dct3 + cpb_2;
dcbt3 rnd= dcb3 * T;
cpn3 rnd= dcbt3 + cpa_2;
# The sums: nc = 1 (nested), nc = 2 (power, power), nc = 3 (and nested).
q1 rnd= x1 * cpn1;
r1 rnd= x1 * cpp1;
r2 rnd= x2 * cpp2;
r3 rnd= x3 * cpn3;
s2 rnd= r1 + r2;
s3 rnd= s2 + r3;
h1 rnd= q1 * scale;
h2 rnd= s2 * scale;
h3 rnd= s3 * scale;

{
  T in [PUGHCAPMCV_t_low, PUGHCAPMCV_t_high] /\
  @FIX(x1, PUGHCAPMCV_x_fix) /\ |x1| <= PUGHCAPMCV_x_high /\
  @FIX(x2, PUGHCAPMCV_x_fix) /\ |x2| <= PUGHCAPMCV_x_high /\
  @FIX(x3, PUGHCAPMCV_x_fix) /\ |x3| <= PUGHCAPMCV_x_high
  ->
  @FIX(t2, -1022) /\ |t2| <= 1b1023 /\
  @FIX(t3, -1022) /\ |t3| <= 1b1023 /\
  @FIX(bt1, -1022) /\ |bt1| <= 1b1023 /\
  @FIX(ab1, -1022) /\ |ab1| <= 1b1023 /\
  @FIX(ct1, -1022) /\ |ct1| <= 1b1023 /\
  @FIX(abc1, -1022) /\ |abc1| <= 1b1023 /\
  @FIX(dt1, -1022) /\ |dt1| <= 1b1023 /\
  @FIX(cpp1, -1022) /\ |cpp1| <= 1b1023 /\
  @FIX(bt2, -1022) /\ |bt2| <= 1b1023 /\
  @FIX(ab2, -1022) /\ |ab2| <= 1b1023 /\
  @FIX(ct2, -1022) /\ |ct2| <= 1b1023 /\
  @FIX(abc2, -1022) /\ |abc2| <= 1b1023 /\
  @FIX(dt2, -1022) /\ |dt2| <= 1b1023 /\
  @FIX(cpp2, -1022) /\ |cpp2| <= 1b1023 /\
  @FIX(d1, -1022) /\ |d1| <= 1b1023 /\
  @FIX(dc1, -1022) /\ |dc1| <= 1b1023 /\
  @FIX(dct1, -1022) /\ |dct1| <= 1b1023 /\
  @FIX(dcb1, -1022) /\ |dcb1| <= 1b1023 /\
  @FIX(dcbt1, -1022) /\ |dcbt1| <= 1b1023 /\
  @FIX(cpn1, -1022) /\ |cpn1| <= 1b1023 /\
  @FIX(d3, -1022) /\ |d3| <= 1b1023 /\
  @FIX(dc3, -1022) /\ |dc3| <= 1b1023 /\
  @FIX(dct3, -1022) /\ |dct3| <= 1b1023 /\
  @FIX(dcb3, -1022) /\ |dcb3| <= 1b1023 /\
  @FIX(dcbt3, -1022) /\ |dcbt3| <= 1b1023 /\
  @FIX(cpn3, -1022) /\ |cpn3| <= 1b1023 /\
  @FIX(q1, -1022) /\ |q1| <= 1b1023 /\
  @FIX(r1, -1022) /\ |r1| <= 1b1023 /\
  @FIX(r2, -1022) /\ |r2| <= 1b1023 /\
  @FIX(r3, -1022) /\ |r3| <= 1b1023 /\
  @FIX(s2, -1022) /\ |s2| <= 1b1023 /\
  @FIX(s3, -1022) /\ |s3| <= 1b1023 /\
  @FIX(h1, -1022) /\ |h1| <= 1b1023 /\
  @FIX(h2, -1022) /\ |h2| <= 1b1023 /\
  @FIX(h3, -1022) /\ |h3| <= 1b1023
}
