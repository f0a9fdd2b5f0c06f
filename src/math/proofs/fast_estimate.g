# The fast estimate of exp and 10^y (fast_estimate in exp_fast.h): its error
# against 2^(j/256) exp(r), r the exact reduced argument, and the test that
# settles the rounding from it. Run by run_proofs.sh, which defines the
# constants from the sources.
# the code states: fast_proved_error = 3.2e-21
# must fail with: 3.2e-21 -> 3.0e-21
#
# What the reductions deliver (proved in fast_reduce_exp.g,
# fast_reduce_exp_grid.g and fast_reduce_pow10.g): doubles hi, lo and h
# with |hi| <= 0.001354, |lo| <= 1.33e-8, |h - (hi + lo)| <= 3.6e-19
# (2^-61.2), and hi + lo within 2^-77 of r; r1 a multiple of 2^-27 within
# 2^-27 of hi.
#
# Proved here: the estimate (head + head r1) + tail lies within 3.2e-21
# (2^-68.1) of tx exp(r), and the rounding test with fast_error = 2^-65
# brackets the exact value. Since rounding is monotonic, the two ends
# hpart + (tail +- fast_error) then round to the correctly rounded value
# whenever they round alike, and so does hpart + tail between them; scaling
# by 2^(k >> 8) is exact for the normal results the fast path gives, and
# with fused multiply-add, (hpart 2^m) + tail 2^m rounded once is that same
# value scaled.
#
# Taken as hypotheses, from outside this proof:
# - the table: head has 26 significant bits in [1, 1.995], rest is a double,
#   head + rest within 2^-78 of tx = 2^(j/256) (src/math/gen_exp_tables.py
#   rounds to 2^-79);
# - the polynomial: |h^2 (c2 + c3 h + c4 h^2 + c5 h^3) - (exp(h) - 1 - h)|
#   <= 6e-22 (2^-70.4) for |h| <= 0.001355 (a supremum norm, bounded by
#   Sollya; the bound there must not exceed this one);
# - exp(d) = 1 + d + eta with |eta| <= d^2 for |d| <= 2^-60.

@rnd = float<ieee_64, ne>;

c2 = fast_poly_0;
c3 = fast_poly_1;
c4 = fast_poly_2;
c5 = fast_poly_3;

hi = rnd(hi_);
lo = rnd(lo_);
h = rnd(h_);
dh = hi + lo - h;
r1 = fixed<-27, ne>(r1_);
head = float<26, -1074, ne>(head_);
rest = rnd(rest_);

# --- The computation, as in fast_estimate ---
# Each Ops::mul_add a b + c is written "rnd= a * b + c", two roundings; the
# lines "with fused multiply-add" below make it "= rnd(a * b + c)", one, for
# the variant that FusedOps compiles, which the driver proves too. head r1
# and head + head r1 are exact (proved below), so one rounding of
# head r1 + head gives the same value.
# with fused multiply-add: p23 rnd= c2 + h \* c3; -> p23 = rnd(c2 + h * c3);
# with fused multiply-add: p45 rnd= c4 + h \* c5; -> p45 = rnd(c4 + h * c5);
# with fused multiply-add: p rnd= h2 \* p45 + p23; -> p = rnd(h2 * p45 + p23);
# with fused multiply-add: lrest rnd= rest \* r1 + rest; -> lrest = rnd(rest * r1 + rest);
# with fused multiply-add: linear rnd= t \* r2lo + lrest; -> linear = rnd(t * r2lo + lrest);
# with fused multiply-add: tail rnd= th2 \* p + linear; -> tail = rnd(th2 * p + linear);
t rnd= head + rest;
r2 rnd= hi - r1;
h2 rnd= h * h;
p23 rnd= c2 + h * c3;
p45 rnd= c4 + h * c5;
p rnd= h2 * p45 + p23;
th2 rnd= t * h2;
lrest rnd= rest * r1 + rest;
r2lo rnd= r2 + lo;
linear rnd= t * r2lo + lrest;
tail rnd= th2 * p + linear;
hr1 rnd= head * r1;
hpart rnd= head + hr1;

up rnd= tail + fast_error;
down rnd= tail - fast_error;

# --- The same without rounding ---
Mp = (h * h) * (c4 + h * c5) + (c2 + h * c3);
Mq = (h * h) * Mp;
Mtail = ((head + rest) * (h * h)) * Mp + ((head + rest) * ((hi - r1) + lo) + (rest * r1 + rest));
Mhpart = head + head * r1;

# --- The exact value ---
tx = head + rest + dt;              # dt: the table's error
eh = 1 + h + Mq + eps;              # eps: the polynomial's error
d = dh + dred;                      # dred: the reduction's error, r = hi + lo + dred
target = tx * eh * (1 + d + eta);   # tx exp(h) exp(d) = tx exp(r)

{
  |hi_| <= 0.001354 /\ |lo_| <= 1.33e-8 /\ |dh| <= 3.6e-19 /\
  |r1_| <= 0.001355 /\ |hi - r1| <= 1b-27 /\
  head_ in [1, 1.995] /\ |rest_| <= 1b-26 /\
  |dt| <= 1b-78 /\ |eps| <= 6e-22 /\ |dred| <= 1b-77 /\ |eta| <= 1b-120
  ->
  # head r1 and head + head r1 are exact.
  hr1 - head * r1 in [0, 0] /\
  hpart - Mhpart in [0, 0] /\
  # The rounding errors of the tail.
  tail - Mtail in ? /\
  # The whole error.
  (Mhpart + tail) - target in [-3.2e-21, 3.2e-21] /\
  # The settle test: the ends hpart + (tail + fast_error) and
  # hpart + (tail - fast_error), before their last rounding, lie on either
  # side of the target.
  (Mhpart + up) - target >= 0 /\
  (Mhpart + down) - target <= 0
}

# Hints: the tail is compared with its exact form term by term, and the exact
# forms with the target through the algebraic identity below: the estimate's
# exact form is (head + rest) (1 + hi + lo + Mq).
(Mhpart + tail) - target -> (tail - Mtail) + ((Mhpart + Mtail) - target);
(Mhpart + Mtail) - target ->
  - (head + rest) * dred - (head + rest) * (h + Mq + eps) * d - (head + rest) * eps
  - (head + rest) * eh * eta - dt * eh * (1 + d + eta);
(Mhpart + up) - target -> (up - (tail + fast_error)) + fast_error + ((Mhpart + tail) - target);
(Mhpart + down) - target -> (down - (tail - fast_error)) - fast_error + ((Mhpart + tail) - target);
