# SU55IF_PUGVISC inside its window (PUGVISC_window, properties.h): for
# 1 <= nc <= 3, t_low <= ts < t_high and component values each zero or of
# magnitude 2^x_low to below 2^x_high, every operation of the routine
# (viscosity.cpp), 10^y's fast path included (math/exp_fast.h), has
# operands and a result that are zero or normal and below 2^1023, and
# every divisor is nonzero: nothing to flush, nothing to trap. Run by
# run_proofs.sh --in, which takes the constants and the window from the
# sources.
# gappa without automatic dichotomy
# step hand-off: y1 y2 y3 -> y
# step hand-off: mu -> m1 m2 m3
# must fail with: PUGVISC_t_low -> 4
# with fused multiply-add: p23 rnd= hc3 + c2; -> p23 = rnd(h * c3 + c2);
# with fused multiply-add: p45 rnd= hc5 + c4; -> p45 = rnd(h * c5 + c4);
# with fused multiply-add: p rnd= h2p45 + p23; -> p = rnd(h2 * p45 + p23);
# with fused multiply-add: lrest rnd= rr1 + rest; -> lrest = rnd(rest * r1 + rest);
# with fused multiply-add: linear rnd= tr2lo + lrest; -> linear = rnd(t * r2lo + lrest);
# with fused multiply-add: tail rnd= th2p + linear; -> tail = rnd(th2 * p + linear);
# with fused multiply-add: z rnd= yinv + 0x1.8p52; -> z = rnd(y * inv + 0x1.8p52);
# with fused multiply-add: sum rnd= hpart + tail; -> sum = hpart + tail;
#
# The widening passes a real limit: at 4 K, 10^y of component 3 is about
# 10^161, and times a value near 2^512 it overflows.
#
# A value in the window is zero or a double of magnitude at least
# 2^x_low, so a multiple of 2^(x_low - 52) = 2^x_fix: the hypotheses are
# that, and the bounds. The proof has three steps on variables of their
# own, proved together; what one step concludes about its results is,
# word for word, what the next supposes of its inputs (the step hand-off
# lines, which the driver checks against the goal):
# 1. from ts, each exponent y(i) = vis_b(i) (1/ts - 1/vis_t0(i)): its
#    range and the power of two it is a multiple of;
# 2. from such a y, 10^y: every step of its fast path and the result's
#    range; the result is 10^y correctly rounded, on either path;
# 3. from such results, the weighted sum and its scaling.
#
# 10^y as the fast path computes it (reduce_pow10, fast_estimate, settle;
# names as there). Each Ops::mul_add a b + c is a product and a sum, both
# rounded; the "with fused multiply-add" lines make it one rounding, for
# the variant FusedOps compiles, which the driver proves too. Steps that
# are the same either way (an exact product and its error, which FusedOps
# takes from one fused multiply-add; the exact k c1) are written as
# PlainOps does them, whose intermediate values include FusedOps' ones.
# The table's row is any row: head and rest are given by their ranges and
# the power of two each is a multiple of, from the table itself. The scale
# 2^m, m = k >> 8, lies in [2^-11, 2^263] because k does (proved below).
# Dekker's product gives the exact error of a l0 (as fast_reduce_pow10.g
# takes it): the error term plo is a l0 - hi, a hypothesis here.
# When the estimate does not settle, or |y| < 2^-56, the result comes from
# elsewhere (pow10_rest, in the library's environment, or 1 + y, proved
# here too); in every case it is 10^y correctly rounded: mu below, the
# estimate's exact value within 2^-60 relative of 10^y (fast_estimate.g
# proves 3.2e-21 absolute for a value of at least 0.998), rounded.

@rnd = float<ieee_64, ne>;

# --- Step 1 ---
T = rnd(T_);
r rnd= 1 / T;
c1v rnd= 1 / vis_t0_0;
c2v rnd= 1 / vis_t0_1;
c3v rnd= 1 / vis_t0_2;
d1 rnd= r - c1v;
d2 rnd= r - c2v;
d3 rnd= r - c3v;
y1 rnd= vis_b_0 * d1;
y2 rnd= vis_b_1 * d2;
y3 rnd= vis_b_2 * d3;

# --- Step 2 ---
inv = log2_10_n;
c1 = log10_2_n_fast_0;
c2k = log10_2_n_fast_1;
l0 = ln10_0;
l1 = ln10_1;
c2 = fast_poly_0;
c3 = fast_poly_1;
c4 = fast_poly_2;
c5 = fast_poly_3;
y = rnd(y_);
yinv rnd= y * inv;
z rnd= yinv + 0x1.8p52;
kd rnd= z - 0x1.8p52;
kc rnd= kd * c1;
a rnd= y - kc;
kc2 rnd= kd * c2k;
b rnd= -kc2 * l0;
# times_ln10: Dekker's product of a and l0 = ln10_split_0 + ln10_split_1.
hi rnd= a * l0;
sc rnd= 134217729 * a;
sd rnd= sc - a;
ah rnd= sc - sd;
al rnd= a - ah;
e1 rnd= ah * ln10_split_0;
e2 rnd= e1 - hi;
e3 rnd= ah * ln10_split_1;
e4 rnd= e2 + e3;
e5 rnd= al * ln10_split_0;
e6 rnd= e4 + e5;
e7 rnd= al * ln10_split_1;
plo rnd= e6 + e7;
al1 rnd= a * l1;
bal1 rnd= b + al1;
lo rnd= plo + bal1;
g1 rnd= hi + grid_shifter;
r1 rnd= g1 - grid_shifter;
h rnd= hi + b;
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
# |y| < 2^-56
one rnd= 1 + y;

# --- Step 3 ---
x1 = rnd(x1_);
x2 = rnd(x2_);
x3 = rnd(x3_);
m1 = rnd(m1_);
m2 = rnd(m2_);
m3 = rnd(m3_);
q1 rnd= x1 * m1;
q2 rnd= x2 * m2;
q3 rnd= x3 * m3;
w2 rnd= q1 + q2;
w3 rnd= w2 + q3;
v1 rnd= q1 * scale;
v2 rnd= w2 * scale;
v3 rnd= w3 * scale;

Ma = y - kd * c1;

{
  T in [PUGVISC_t_low, PUGVISC_t_high] /\
  y in [-3.13, 79.46] /\ @FIX(y, -122) /\ plo - (a * l0 - hi) in [0, 0] /\
   head in [fast_head_min, fast_head_max] /\ @FIX(head, fast_head_fix) /\
   |rest| <= fast_rest_max /\ @FIX(rest, fast_rest_fix) /\
   s in [1b-11, 1b263] /\ @FIX(s, -11) /\ |eps| <= 1b-60 /\
  m1 in [4.8e-4, 3e79] /\ @FIX(m1, -64) /\
   m2 in [4.8e-4, 3e79] /\ @FIX(m2, -64) /\
   m3 in [4.8e-4, 3e79] /\ @FIX(m3, -64) /\
   @FIX(x1, PUGVISC_x_fix) /\ |x1| <= PUGVISC_x_high /\
   @FIX(x2, PUGVISC_x_fix) /\ |x2| <= PUGVISC_x_high /\
   @FIX(x3, PUGVISC_x_fix) /\ |x3| <= PUGVISC_x_high
  ->
   T >= 1 /\
   @FIX(r, -1022) /\ |r| <= 1b1023 /\
   @FIX(c1v, -1022) /\ |c1v| <= 1b1023 /\
   @FIX(c2v, -1022) /\ |c2v| <= 1b1023 /\
   @FIX(c3v, -1022) /\ |c3v| <= 1b1023 /\
   @FIX(d1, -1022) /\ |d1| <= 1b1023 /\
   @FIX(d2, -1022) /\ |d2| <= 1b1023 /\
   @FIX(d3, -1022) /\ |d3| <= 1b1023 /\
   @FIX(y1, -1022) /\ |y1| <= 1b1023 /\
   @FIX(y2, -1022) /\ |y2| <= 1b1023 /\
   @FIX(y3, -1022) /\ |y3| <= 1b1023 /\
   y1 in [-3.13, 79.46] /\ @FIX(y1, -122) /\
   y2 in [-3.13, 79.46] /\ @FIX(y2, -122) /\
   y3 in [-3.13, 79.46] /\ @FIX(y3, -122) /\
   kd in [-2816, 67583] /\
   @FIX(yinv, -1022) /\ |yinv| <= 1b1023 /\
   @FIX(z, -1022) /\ |z| <= 1b1023 /\
   @FIX(kd, -1022) /\ |kd| <= 1b1023 /\
   @FIX(kc, -1022) /\ |kc| <= 1b1023 /\
   @FIX(a, -1022) /\ |a| <= 1b1023 /\
   @FIX(kc2, -1022) /\ |kc2| <= 1b1023 /\
   @FIX(b, -1022) /\ |b| <= 1b1023 /\
   @FIX(hi, -1022) /\ |hi| <= 1b1023 /\
   @FIX(sc, -1022) /\ |sc| <= 1b1023 /\
   @FIX(sd, -1022) /\ |sd| <= 1b1023 /\
   @FIX(ah, -1022) /\ |ah| <= 1b1023 /\
   @FIX(al, -1022) /\ |al| <= 1b1023 /\
   @FIX(e1, -1022) /\ |e1| <= 1b1023 /\
   @FIX(e2, -1022) /\ |e2| <= 1b1023 /\
   @FIX(e3, -1022) /\ |e3| <= 1b1023 /\
   @FIX(e4, -1022) /\ |e4| <= 1b1023 /\
   @FIX(e5, -1022) /\ |e5| <= 1b1023 /\
   @FIX(e6, -1022) /\ |e6| <= 1b1023 /\
   @FIX(e7, -1022) /\ |e7| <= 1b1023 /\
   @FIX(plo, -1022) /\ |plo| <= 1b1023 /\
   @FIX(al1, -1022) /\ |al1| <= 1b1023 /\
   @FIX(bal1, -1022) /\ |bal1| <= 1b1023 /\
   @FIX(lo, -1022) /\ |lo| <= 1b1023 /\
   @FIX(g1, -1022) /\ |g1| <= 1b1023 /\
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
   @FIX(one, -1022) /\ |one| <= 1b1023 /\
   mu in [4.8e-4, 3e79] /\ @FIX(mu, -64) /\
   @FIX(q1, -1022) /\ |q1| <= 1b1023 /\
   @FIX(q2, -1022) /\ |q2| <= 1b1023 /\
   @FIX(q3, -1022) /\ |q3| <= 1b1023 /\
   @FIX(w2, -1022) /\ |w2| <= 1b1023 /\
   @FIX(w3, -1022) /\ |w3| <= 1b1023 /\
   @FIX(v1, -1022) /\ |v1| <= 1b1023 /\
   @FIX(v2, -1022) /\ |v2| <= 1b1023 /\
   @FIX(v3, -1022) /\ |v3| <= 1b1023
}

# Hints: k is the integer nearest y inv (or, with fused multiply-add, the
# exact product), so a = y - k c1 is small; r1 is hi rounded to the grid.
yinv - kd -> (yinv + 0x1.8p52 - z) + ((z - 0x1.8p52) - kd);
Ma -> (yinv - kd) * c1 - (yinv - y * inv) * c1 + y * (1 - inv * c1);
a -> (a - (y - kc)) + Ma - (kc - kd * c1);
r1 -> (r1 - (g1 - grid_shifter)) + (g1 - (hi + grid_shifter)) + hi;
plo -> (plo - (a * l0 - hi)) + (a * l0 - hi);
