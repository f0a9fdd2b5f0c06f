# The triple-double product and sum of exp.cpp (td_mul, td_add) for
# normalized triples: each part at most half an ulp of the one before it.
# Scaling by a power of two changes no rounding (nothing underflows in the
# accurate path) and both are odd in each operand, so the leading parts are
# taken in [1, 2] (td_mul(a, b)) and the larger of the sum's in [1, 2], the
# other in [-2, 2] (td_add(a, d)); then |mid| <= 2^-52 and |lo| <= 2^-105.
#
# td_mul: an error below 2^-151 against a product above 1 - 2^-51, so below
# 2^-150 relative. td_add: an error below 2^-151 max(|a.hi|, |b.hi|), so
# below 2^-150 (|a.hi| + |b.hi|): absolute where the sum cancels, relative
# where it does not.
# must fail with: 1b-151 -> 1b-155
@rnd = float<ieee_64, ne>;

ah = rnd(ah_); am = rnd(am_); al = rnd(al_);
bh = rnd(bh_); bm = rnd(bm_); bl = rnd(bl_);
dh = rnd(dh_); dm = rnd(dm_); dl = rnd(dl_);

# td_mul(a, b), b.hi in [1, 2]
ph = rnd(ah * bh); pl = ah * bh - ph;
qh = rnd(ah * bm); ql = ah * bm - qh;
rh = rnd(am * bh); rl = am * bh - rh;
sh = rnd(qh + rh); sl = (qh + rh) - sh;
th = rnd(pl + sh); tl = (pl + sh) - th;
plo = rnd(rnd(rnd(rnd(rnd(ah * bl) + rnd(am * bm)) + rnd(al * bh)) + rnd(ql + rl)) + rnd(sl + tl));
product = ph + th + plo;   # renormalize is exact
exact_product = (ah + am + al) * (bh + bm + bl);

# td_add(a, d)
hh = rnd(ah + dh); hl = (ah + dh) - hh;
mh = rnd(am + dm); ml = (am + dm) - mh;
ch = rnd(hl + mh); cl = (hl + mh) - ch;
slo = rnd(rnd(al + dl) + rnd(ml + cl));
sum = hh + ch + slo;
exact_sum = (ah + am + al) + (dh + dm + dl);

{ ah in [1, 2] /\ |am| <= 1b-52 /\ |al| <= 1b-105
  /\ bh in [1, 2] /\ |bm| <= 1b-52 /\ |bl| <= 1b-105
  /\ dh in [-2, 2] /\ |dm| <= 1b-52 /\ |dl| <= 1b-105
  -> |product - exact_product| <= 1b-151 /\ |sum - exact_sum| <= 1b-151
     /\ |product - exact_product| in ? /\ |sum - exact_sum| in ? }

product - exact_product -> (plo - ((((ah * bl + am * bm) + al * bh) + (ql + rl)) + (sl + tl)))
                           - (am * bl + al * bm + al * bl);
sum - exact_sum -> slo - ((al + dl) + (ml + cl));
