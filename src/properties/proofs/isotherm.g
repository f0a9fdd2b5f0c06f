# SU55IF_PUGISOC inside its window (PUGISOC_window, properties.h): for
# 1 <= nc <= 3, t_low <= ts < t_high and component values each +0 or
# positive, 2^x_low to below 2^x_high, every operation of the routine
# (adsorption.cpp, loadings inside the window), exp's fast path included
# (math/exp_fast.h), has operands and a result that are zero or normal and
# below 2^1023, every divisor is nonzero and the square root's argument is
# positive: nothing to flush, nothing to trap. Each exponent lies inside
# exp's range test (exp_fast_low to exp_fast_high), which the routine
# therefore leaves out. Run by run_proofs.sh --in, which takes the
# constants and the window from the sources.
# the code states: PUGISOC_sign_positive = 1
# gappa without automatic dichotomy
# step hand-off: u1 u3 -> u
# step hand-off: f -> F
# step hand-off: E -> E1 E3
# must fail with: PUGISOC_t_low -> 4
# with fused multiply-add: p23 rnd= hc3 + c2; -> p23 = rnd(h * c3 + c2);
# with fused multiply-add: p45 rnd= hc5 + c4; -> p45 = rnd(h * c5 + c4);
# with fused multiply-add: p rnd= h2p45 + p23; -> p = rnd(h2 * p45 + p23);
# with fused multiply-add: lrest rnd= rr1 + rest; -> lrest = rnd(rest * r1 + rest);
# with fused multiply-add: linear rnd= tr2lo + lrest; -> linear = rnd(t * r2lo + lrest);
# with fused multiply-add: tail rnd= th2p + linear; -> tail = rnd(th2 * p + linear);
# with fused multiply-add: sum rnd= hpart + tail; -> sum = hpart + tail;
# with fused multiply-add: z rnd= uinv + 0x1.8p52; -> z = rnd(u * inv + 0x1.8p52);
#
# The widening passes a real limit: at 4 K the exponent of component 3 is
# 1308, and exp overflows.
#
# A value in the window is +0 or a double of at least 2^x_low, so a
# multiple of 2^(x_low - 52) = 2^x_fix: the hypotheses are that, its sign
# and the bounds. Inside the window the routine leaves component 2 out (its
# affinity is +0, its loading the constant +0): it computes the affinities
# and terms of components 1 (nc >= 1) and 3 (nc = 3), the sums 1 + S of
# the first alone and of both, and the loadings. The proof has three steps
# on variables of their own, proved together; what one step concludes
# about its results is, word for word, what the next supposes of its
# inputs (the step hand-off lines, which the driver checks against the
# goal):
# 1. from ts, f = tfactor/sqrt(ts), g = -R ts and the exponents
#    ads_e(i)/g: their ranges and the powers of two they are multiples of;
# 2. from such an exponent u, exp(u): every step of its fast path and the
#    result's range; the result is exp(u) correctly rounded, on either
#    path;
# 3. from such results, the affinities, the sum and the loadings. A
#    loading is a quotient, which no power of two divides: for a value +0
#    its numerator is +0 and so is the quotient (1 + S >= 1); otherwise
#    its lower bound comes from the ranges
#    (numerator at least 2^-280, 1 + S at most 2^720), far above 2^-1022.
#
# exp as the fast path computes it (reduce_exp, fast_estimate, settle;
# names as there). Each Ops::mul_add a b + c is a product and a sum, both
# rounded; the "with fused multiply-add" lines make it one rounding, for
# the variant FusedOps compiles, which the driver proves too. The exact
# k c1 is written as PlainOps does it, whose intermediate values include
# FusedOps' ones. The table's row is any row: head and rest are given by
# their ranges and the power of two each is a multiple of, from the table
# itself. The scale 2^m, m = k >> 8, lies in [1, 2^471] because k does
# (proved below). When the estimate does not settle the result comes from
# exp_rest, in the library's environment; either way it is exp(u)
# correctly rounded: E below, the estimate's exact value within 2^-60
# relative of exp(u) (fast_estimate.g proves 3.2e-21 absolute for a value
# of at least 0.998), rounded.

@rnd = float<ieee_64, ne>;

# --- Step 1 ---
T = rnd(T_);
sq rnd= sqrt(T);
f rnd= tfactor / sq;
g rnd= neg_gas_constant * T;
u1 rnd= ads_e_0 / g;
u3 rnd= ads_e_2 / g;
kk1 rnd= ads_k0_0 / k0_divisor;
kk3 rnd= ads_k0_2 / k0_divisor;

# --- Step 2 ---
inv = inv_ln2_n;
c1 = ln2_n_fast_0;
c2k = ln2_n_fast_1;
c2 = fast_poly_0;
c3 = fast_poly_1;
c4 = fast_poly_2;
c5 = fast_poly_3;
u = rnd(u_);
uinv rnd= u * inv;
z rnd= uinv + 0x1.8p52;
kd rnd= z - 0x1.8p52;
kc rnd= kd * c1;
a rnd= u - kc;
kc2 rnd= kd * c2k;
lo = -kc2;
xg rnd= u + grid_shifter;
ug rnd= xg - kc;
r1 rnd= ug - grid_shifter;
h rnd= a + lo;
hi = a;
# fast_estimate
head = rnd(head_);
rest = rnd(rest_);
t rnd= head + rest;
r2 rnd= hi - r1;
h2 rnd= h * h;
hc3 rnd= h * c3;
p23 rnd= hc3 + c2;
hc5 rnd= h * c5;
p45 rnd= hc5 + c4;
h2p45 rnd= h2 * p45;
p rnd= h2p45 + p23;
rr1 rnd= rest * r1;
lrest rnd= rr1 + rest;
r2lo rnd= r2 + lo;
tr2lo rnd= t * r2lo;
linear rnd= tr2lo + lrest;
th2 rnd= t * h2;
th2p rnd= th2 * p;
tail rnd= th2p + linear;
hr1 rnd= head * r1;
hpart rnd= head + hr1;
# settle
upe rnd= tail + fast_error;
up rnd= hpart + upe;
downe rnd= tail - fast_error;
down rnd= hpart + downe;
s = rnd(s_);
sum rnd= hpart + tail;
hs rnd= hpart * s;
est rnd= sum * s;
mu = rnd((hpart + tail) * s * (1 + eps));
E = rnd((hpart + tail) * s * (1 + eps));

# --- Step 3 ---
x1 = rnd(x1_);
x3 = rnd(x3_);
E1 = rnd(E1_);
E3 = rnd(E3_);
F = rnd(F_);
kf1 rnd= kk1 * F;
kf3 rnd= kk3 * F;
k1 rnd= kf1 * E1;
k3 rnd= kf3 * E3;
t1 rnd= k1 * x1;
t3 rnd= k3 * x3;
s3 rnd= t1 + t3;
den1 rnd= t1 + 1;
den3 rnd= s3 + 1;
qk1 rnd= ads_qmax_0 * k1;
qk3 rnd= ads_qmax_2 * k3;
n1 rnd= qk1 * x1;
n3 rnd= qk3 * x3;
l1a rnd= n1 / den1;
l1b rnd= n1 / den3;
l3 rnd= n3 / den3;

Ma = u - kd * c1;

{
  T in [PUGISOC_t_low, PUGISOC_t_high] /\
  u in [2.9e-5, 327.1] /\ @FIX(u, -68) /\
  head in [fast_head_min, fast_head_max] /\ @FIX(head, fast_head_fix) /\
  |rest| <= fast_rest_max /\ @FIX(rest, fast_rest_fix) /\
  s in [1, 1b471] /\ @FIX(s, 0) /\ |eps| <= 1b-60 /\
  E1 in [0.99, 1b473] /\ @FIX(E1, -53) /\ E3 in [0.99, 1b473] /\ @FIX(E3, -53) /\
  F in [2.9e-3, 8.5] /\ @FIX(F, -61) /\
  x1 >= 0 /\ @FIX(x1, PUGISOC_x_fix) /\ x1 <= PUGISOC_x_high /\
  x3 >= 0 /\ @FIX(x3, PUGISOC_x_fix) /\ x3 <= PUGISOC_x_high
  ->
  T >= 1 /\ sq >= 1 /\ g <= -1 /\
  @FIX(sq, -1022) /\ |sq| <= 1b1023 /\
  @FIX(f, -1022) /\ |f| <= 1b1023 /\
  @FIX(g, -1022) /\ |g| <= 1b1023 /\
  @FIX(u1, -1022) /\ |u1| <= 1b1023 /\
  @FIX(u3, -1022) /\ |u3| <= 1b1023 /\
  @FIX(kk1, -1022) /\ |kk1| <= 1b1023 /\
  @FIX(kk3, -1022) /\ |kk3| <= 1b1023 /\
  f in [2.9e-3, 8.5] /\ @FIX(f, -61) /\
  u1 in [exp_fast_low, exp_fast_high] /\ u3 in [exp_fast_low, exp_fast_high] /\
  u1 in [2.9e-5, 327.1] /\ @FIX(u1, -68) /\
  u3 in [2.9e-5, 327.1] /\ @FIX(u3, -68) /\
  kd in [0, 120831] /\
  @FIX(uinv, -1022) /\ |uinv| <= 1b1023 /\
  @FIX(z, -1022) /\ |z| <= 1b1023 /\
  @FIX(kd, -1022) /\ |kd| <= 1b1023 /\
  @FIX(kc, -1022) /\ |kc| <= 1b1023 /\
  @FIX(a, -1022) /\ |a| <= 1b1023 /\
  @FIX(kc2, -1022) /\ |kc2| <= 1b1023 /\
  @FIX(xg, -1022) /\ |xg| <= 1b1023 /\
  @FIX(ug, -1022) /\ |ug| <= 1b1023 /\
  @FIX(r1, -1022) /\ |r1| <= 1b1023 /\
  @FIX(h, -1022) /\ |h| <= 1b1023 /\
  @FIX(t, -1022) /\ |t| <= 1b1023 /\
  @FIX(r2, -1022) /\ |r2| <= 1b1023 /\
  @FIX(h2, -1022) /\ |h2| <= 1b1023 /\
  @FIX(hc3, -1022) /\ |hc3| <= 1b1023 /\
  @FIX(p23, -1022) /\ |p23| <= 1b1023 /\
  @FIX(hc5, -1022) /\ |hc5| <= 1b1023 /\
  @FIX(p45, -1022) /\ |p45| <= 1b1023 /\
  @FIX(h2p45, -1022) /\ |h2p45| <= 1b1023 /\
  @FIX(p, -1022) /\ |p| <= 1b1023 /\
  @FIX(rr1, -1022) /\ |rr1| <= 1b1023 /\
  @FIX(lrest, -1022) /\ |lrest| <= 1b1023 /\
  @FIX(r2lo, -1022) /\ |r2lo| <= 1b1023 /\
  @FIX(tr2lo, -1022) /\ |tr2lo| <= 1b1023 /\
  @FIX(linear, -1022) /\ |linear| <= 1b1023 /\
  @FIX(th2, -1022) /\ |th2| <= 1b1023 /\
  @FIX(th2p, -1022) /\ |th2p| <= 1b1023 /\
  @FIX(tail, -1022) /\ |tail| <= 1b1023 /\
  @FIX(hr1, -1022) /\ |hr1| <= 1b1023 /\
  @FIX(hpart, -1022) /\ |hpart| <= 1b1023 /\
  @FIX(upe, -1022) /\ |upe| <= 1b1023 /\
  @FIX(up, -1022) /\ |up| <= 1b1023 /\
  @FIX(downe, -1022) /\ |downe| <= 1b1023 /\
  @FIX(down, -1022) /\ |down| <= 1b1023 /\
  @FIX(sum, -1022) /\ |sum| <= 1b1023 /\
  @FIX(hs, -1022) /\ |hs| <= 1b1023 /\
  @FIX(est, -1022) /\ |est| <= 1b1023 /\
  E in [0.99, 1b473] /\ @FIX(E, -53) /\
  @FIX(kf1, -1022) /\ |kf1| <= 1b1023 /\
  @FIX(kf3, -1022) /\ |kf3| <= 1b1023 /\
  @FIX(k1, -1022) /\ |k1| <= 1b1023 /\
  @FIX(k3, -1022) /\ |k3| <= 1b1023 /\
  @FIX(t1, -1022) /\ |t1| <= 1b1023 /\
  @FIX(t3, -1022) /\ |t3| <= 1b1023 /\
  @FIX(s3, -1022) /\ |s3| <= 1b1023 /\
  @FIX(den1, -1022) /\ |den1| <= 1b1023 /\
  @FIX(den3, -1022) /\ |den3| <= 1b1023 /\
  @FIX(qk1, -1022) /\ |qk1| <= 1b1023 /\
  @FIX(qk3, -1022) /\ |qk3| <= 1b1023 /\
  @FIX(n1, -1022) /\ |n1| <= 1b1023 /\
  @FIX(n3, -1022) /\ |n3| <= 1b1023 /\
  |l1a| <= 1b1023 /\ |l1b| <= 1b1023 /\ |l3| <= 1b1023 /\
  den1 >= 1 /\ den3 >= 1 /\
  (x1 >= PUGISOC_x_low -> l1a >= 1b-1022 /\ l1b >= 1b-1022) /\
  (x3 >= PUGISOC_x_low -> l3 >= 1b-1022)
}

# Hints: k is the integer nearest u inv (or, with fused multiply-add, the
# exact product), so a = u - k c1 is small; r1 is u rounded to the grid,
# less k c1, rounded to the grid again.
uinv - kd -> (uinv + 0x1.8p52 - z) + ((z - 0x1.8p52) - kd);
Ma -> (uinv - kd) * c1 - (uinv - u * inv) * c1 + u * (1 - inv * c1);
a -> (a - (u - kc)) + Ma - (kc - kd * c1);
r1 -> (r1 - (ug - grid_shifter)) + (ug - (xg - kc)) + (xg - (u + grid_shifter)) + Ma - (kc - kd * c1);
