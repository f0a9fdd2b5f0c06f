# The fast reduction of exp (reduce_exp in exp_fast.h) for 2^-54 <= |x| < 708:
# a = x - k ln2_n_fast[0] is exact, and the bounds fast_estimate.g assumes
# hold but for r1's (fast_reduce_exp_grid.g). Run by run_proofs.sh, which
# defines the constants from the sources.
# must fail with: |a| <= 0.001354 -> |a| <= 0.00135
# with fused multiply-add: xi = rnd(x \* inv); -> xi = x * inv;
#
# With fused multiply-add, k is the integer nearest the exact x inv;
# without, the one nearest x inv rounded. Both are proved here.
#
# Taken as a hypothesis, from the constants: ln(2)/256 = c1 + c2 + dc with
# |dc| <= 1.2e-30 (src/math/gen_exp_tables.py; c1 has 35 bits, c2 is rounded).

@rnd = float<ieee_64, ne>;
@nearest = int<ne>;

inv = inv_ln2_n;
c1 = ln2_n_fast_0;
c2 = ln2_n_fast_1;

x = rnd(x_);
xi = rnd(x * inv);
kd = nearest(xi);                     # (x inv + 0x1.8p52) - 0x1.8p52
kc rnd= kd * c1;
a rnd= x - kc;
lo rnd= -(kd * c2);
h rnd= a + lo;

Ma = x - kd * c1;
r = x - kd * (c1 + c2 + dc);          # the exact reduced argument

{
  |x| in [1b-54, 708] /\ |dc| <= 1.2e-30
  ->
  |kd| <= 262143 /\
  kc - kd * c1 in [0, 0] /\
  # a is exact: below 0.001353, k is 0 and a is x; above, a is a multiple of
  # x's ulp and small enough.
  (|x| <= 0.001353 -> kd in [0, 0]) /\
  (|x| >= 0.001353 -> a - Ma in [0, 0]) /\
  (a - Ma in [0, 0] ->
    |a| <= 0.001354 /\
    |lo| <= 1.33e-8 /\
    |(a + lo) - h| <= 3.6e-19 /\
    |r - (a + lo)| <= 1b-77)
}

r - (a + lo) -> (Ma - a) - (lo - (-(kd * c2))) - kd * dc;
Ma -> (xi - kd) * c1 - (xi - x * inv) * c1 + x * (1 - inv * c1);
$ x in (-0.001353, 0.001353);
