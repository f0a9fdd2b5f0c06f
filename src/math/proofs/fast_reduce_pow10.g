# The fast reduction of 10^y (reduce_pow10 in exp_fast.h) for
# 2^-56 <= |y| < 307: a = y - k log10_2_n_fast[0] is exact, and the bounds
# fast_estimate.g assumes hold for hi = a ln10[0] rounded, lo, h and r1,
# hi rounded to the grid of 2^-27.
# Run by run_proofs.sh, which defines the constants from the sources.
# must fail with: <= 1b-77) -> <= 1b-80)
# with fused multiply-add: yi = rnd(y \* inv); -> yi = y * inv;
#
# Taken as hypotheses, from the constants: log10(2)/256 = c1 + c2 + dc with
# |dc| <= 5e-31, ln(10) = l0 + l1 + dl with |dl| <= 1e-32
# (src/math/gen_exp_tables.py; c1 has 35 bits, the others are rounded). The
# error of the product a l0, e, is exact: Dekker's product or a fused
# multiply-add, both without rounding.

@rnd = float<ieee_64, ne>;
@nearest = int<ne>;

inv = log2_10_n;
c1 = log10_2_n_fast_0;
c2 = log10_2_n_fast_1;
l0 = ln10_0;
l1 = ln10_1;

y = rnd(y_);
yi = rnd(y * inv);
kd = nearest(yi);                     # (y inv + 0x1.8p52) - 0x1.8p52
kc rnd= kd * c1;
a rnd= y - kc;
b rnd= rnd(-(kd * c2)) * l0;
hi rnd= a * l0;
e = a * l0 - hi;
lo rnd= e + rnd(b + rnd(a * l1));
h rnd= hi + b;
r1 = fixed<-27, ne>(hi);              # (hi + 0x1.8p25) - 0x1.8p25

Ma = y - kd * c1;
r = (y - kd * (c1 + c2 + dc)) * (l0 + l1 + dl);   # the exact reduced argument

{
  |y| in [1b-56, 307] /\ |dc| <= 5e-31 /\ |dl| <= 1e-32
  ->
  |kd| <= 262143 /\
  kc - kd * c1 in [0, 0] /\
  # a is exact: below 0.000587, k is 0 and a is y; above, a is a multiple of
  # y's ulp and small enough.
  (|y| <= 0.000587 -> kd in [0, 0]) /\
  (|y| >= 0.000587 -> a - Ma in [0, 0]) /\
  (a - Ma in [0, 0] ->
    |hi| <= 0.001354 /\
    |lo| <= 1.33e-8 /\
    |(hi + lo) - h| <= 3.6e-19 /\
    |hi - r1| <= 1b-27 /\
    |r - (hi + lo)| <= 1b-77)
}

Ma -> (yi - kd) * c1 - (yi - y * inv) * c1 + y * (1 - inv * c1);
r - (hi + lo) ->
  (Ma - a) * (l0 + l1 + dl) + a * dl - kd * c2 * (l1 + dl) - kd * dc * (l0 + l1 + dl)
  - (b - (-(kd * c2)) * l0) - (rnd(b + rnd(a * l1)) - (b + a * l1)) - (lo - (e + rnd(b + rnd(a * l1))));
(hi + lo) - h -> (lo - b) - (h - (hi + b));
lo - b -> (lo - (e + rnd(b + rnd(a * l1)))) + e + (rnd(b + rnd(a * l1)) - (b + rnd(a * l1))) + rnd(a * l1);
$ y in (-0.000587, 0.000587);
