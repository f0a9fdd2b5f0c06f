# The accurate reduction of exp (accurate_exp in exp.cpp): r = x - k ln(2)/256
# as the triple td_add({a, 0, 0}, {-k C1, -k C2, -k C3}), a = x - k C0, where
# C0..C3 = ln2_n are ln(2)/256 in three 34-bit parts and a rest.
#
# The error-free transformations are written as what they are proved to
# compute: two_sum(a, b) gives s = rnd(a + b) and the exact a + b - s. Only
# the operations that round in the code round here.
#
# Proved for 2^-10 <= x <= 746; by symmetry (every step is odd in x) for
# -746 <= x <= -2^-10. Below 2^-10, k = 0 and the reduction is exact (see
# README.md). tail is ln(2)/256 - (C0 + C1 + C2 + C3), bounded in
# accurate_constants.sollya.
# must fail with: 1b-146 -> 1b-150
@rnd = float<ieee_64, ne>;

x = rnd(xx);
kd = int<ne>(rnd(x * inv_ln2_n));
a = rnd(x - kd * ln2_n_0);
b1 = rnd(kd * ln2_n_1);
b2 = rnd(kd * ln2_n_2);
b3 = rnd(kd * ln2_n_3);
# td_add: h = two_sum(a, -b1), m = two_sum(0, -b2) = (-b2, 0), c = two_sum(h.lo, m.hi),
# then (a.lo + b.lo) + (m.lo + c.lo) = (0 - b3) + (0 + c.lo) rounds once;
# renormalize only redistributes the exact sum h.hi + c.hi + that.
hh = rnd(a - b1);
hl = (a - b1) - hh;
ch = rnd(hl - b2);
cl = (hl - b2) - ch;
lo = rnd(cl - b3);
rc = hh + ch + lo;

L = ln2_n_0 + ln2_n_1 + ln2_n_2 + ln2_n_3 + tail;
rx = x - kd * L;

{ x in [1b-10, 746] /\ tail in [-1b-168, 1b-168]
  -> |rx| <= 0.00136 /\ a - (x - kd * ln2_n_0) in [0, 0]
     /\ b1 - kd * ln2_n_1 in [0, 0] /\ b2 - kd * ln2_n_2 in [0, 0]
     /\ |rc - rx| <= 1b-146 /\ |rc - rx| in ? }

rc - rx -> (a - (x - kd * ln2_n_0)) + (kd * ln2_n_1 - b1) + (kd * ln2_n_2 - b2) + (kd * ln2_n_3 - b3)
           + (lo - (cl - b3)) + kd * tail;
rx -> x * (1 - inv_ln2_n * L) - (kd - x * inv_ln2_n) * L;
x - kd * ln2_n_0 -> rx + kd * (ln2_n_1 + ln2_n_2 + ln2_n_3 + tail);
