# The accurate reduction of 10^y (accurate_pow10 in exp.cpp): s = y - k log10(2)/256
# as in exp_accurate_reduction.g with D0..D3 = log10_2_n, then r = s ln(10)
# as td_mul(s, ln10), s first renormalized into a triple.
#
# Proved for 2^-11 <= y <= 324; by symmetry for -324 <= y <= -2^-11. Below
# 2^-11, k = 0 and s = y exactly (README.md). dtail and ltail, the rests of
# log10(2)/256 and ln(10) beyond their parts, are bounded in
# accurate_constants.sollya.
# must fail with: 1b-146 -> 1b-151
@rnd = float<ieee_64, ne>;

y = rnd(yy);
kd = int<ne>(rnd(y * log2_10_n));
a = rnd(y - kd * log10_2_n_0);
b1 = rnd(kd * log10_2_n_1);
b2 = rnd(kd * log10_2_n_2);
b3 = rnd(kd * log10_2_n_3);
hh = rnd(a - b1);
hl = (a - b1) - hh;
ch = rnd(hl - b2);
cl = (hl - b2) - ch;
lo = rnd(cl - b3);
# renormalize(hh, ch, lo): s1 = two_sum(ch, lo), t = two_sum(hh, s1.hi),
# u = two_sum(t.lo, s1.lo); the triple is (t.hi, u.hi, u.lo).
s1h = rnd(ch + lo);
s1l = (ch + lo) - s1h;
sh = rnd(hh + s1h);
tl = (hh + s1h) - sh;
sm = rnd(tl + s1l);
sl = (tl + s1l) - sm;
sc = sh + sm + sl;

# td_mul((sh, sm, sl), ln10): p = two_prod(sh, L0), q = two_prod(sh, L1),
# r = two_prod(sm, L0), u = two_sum(q.hi, r.hi), v = two_sum(p.lo, u.hi).
ph = rnd(sh * ln10_0);
pl = sh * ln10_0 - ph;
qh = rnd(sh * ln10_1);
ql = sh * ln10_1 - qh;
rh = rnd(sm * ln10_0);
rl = sm * ln10_0 - rh;
uh = rnd(qh + rh);
ul = (qh + rh) - uh;
vh = rnd(pl + uh);
vl = (pl + uh) - vh;
mlo = rnd(rnd(rnd(rnd(rnd(sh * ln10_2) + rnd(sm * ln10_1)) + rnd(sl * ln10_0)) + rnd(ql + rl)) + rnd(ul + vl));
rc = ph + vh + mlo;

Lt = ln10_0 + ln10_1 + ln10_2;
D = log10_2_n_0 + log10_2_n_1 + log10_2_n_2 + log10_2_n_3 + dtail;
sx = y - kd * D;
rx = sx * (Lt + ltail);

{ y in [1b-11, 324] /\ dtail in [-1b-170, 1b-170] /\ ltail in [-1b-159, 1b-159]
  -> |sx| <= 0.00059 /\ a - (y - kd * log10_2_n_0) in [0, 0]
     /\ b1 - kd * log10_2_n_1 in [0, 0] /\ b2 - kd * log10_2_n_2 in [0, 0]
     /\ |rc - rx| <= 1b-146 /\ |rc - rx| in ? /\ |sc - sx| in ? }

rc - rx -> (rc - sc * Lt) + (sc - sx) * Lt - sx * ltail;
rc - sc * Lt -> (mlo - ((((sh * ln10_2 + sm * ln10_1) + sl * ln10_0) + (ql + rl)) + (ul + vl)))
                - (sm * ln10_2 + sl * ln10_1 + sl * ln10_2);
sc - sx -> (a - (y - kd * log10_2_n_0)) + (kd * log10_2_n_1 - b1) + (kd * log10_2_n_2 - b2)
           + (kd * log10_2_n_3 - b3) + (lo - (cl - b3)) + kd * dtail;
sx -> y * (1 - log2_10_n * D) - (kd - y * log2_10_n) * D;
y - kd * log10_2_n_0 -> sx + kd * (log10_2_n_1 + log10_2_n_2 + log10_2_n_3 + dtail);
