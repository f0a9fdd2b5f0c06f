# The grid part r1 of the fast reduction of exp (reduce_exp in exp_fast.h)
# for 2^-54 <= |x| < 708: a multiple of 2^-27 within 2^-27 of a, as
# fast_estimate.g assumes. Run by run_proofs.sh, which defines the constants
# from the sources.
# must fail with: |a - r1| <= 1b-27 -> |a - r1| <= 1b-28
# with fused multiply-add: xi = rnd(x \* inv); -> xi = x * inv;
#
# Taken from fast_reduce_exp.g: k c1 and a = x - k c1 are exact.
# x + 3b24 rounds x to the grid (3b24 = 0x1.8p25, and x + 3b24 lies in
# [2^25, 2^26), whose doubles are the multiples of 2^-27); subtracting the
# exact k c1 and rounding once rounds to the grid again, so r1 is a rounded
# twice to the grid, each time by at most 2^-28.

@rnd = float<ieee_64, ne>;
@nearest = int<ne>;

inv = inv_ln2_n;
c1 = ln2_n_fast_0;

x = rnd(x_);
xi = rnd(x * inv);
kd = nearest(xi);                     # (x inv + 0x1.8p52) - 0x1.8p52
kc rnd= kd * c1;
a rnd= x - kc;
xg rnd= x + 3b24;
u rnd= xg - kc;
r1 rnd= u - 3b24;

Ma = x - kd * c1;

{
  |x| in [1b-54, 708]
  ->
  (kc - kd * c1 in [0, 0] /\ a - Ma in [0, 0] ->
    @FIX(r1, -27) /\
    |a - r1| <= 1b-27)
}

Ma -> (xi - kd) * c1 - (xi - x * inv) * c1 + x * (1 - inv * c1);
a - r1 -> (a - Ma) - (xg - (x + 3b24)) - (u - (xg - kc)) - (r1 - (u - 3b24)) + (kc - kd * c1);
u - 3b24 -> (xg - (x + 3b24)) + Ma - (kc - kd * c1) + (u - (xg - kc));
