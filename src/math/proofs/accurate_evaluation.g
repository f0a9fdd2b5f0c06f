# The evaluation of exp.cpp's exp_triple before the table: the degree-13
# polynomial with the coefficients it uses (exp_polynomials.sollya bounds
# its distance to exp), at the triple r = rh + rm + rl, in Horner's scheme:
# terms 13 to 9 in doubles with rh, 8 to 5 in double-doubles with rh + rm
# (dd_mul, dd_add, written out), 4 to 0 in triples. Each triple step is
# taken as its exact operation times 1 + e, |e| within the bounds that
# accurate_triple_ops.g proves for normalized triples: 2^-150 for td_mul;
# for td_add, 2^-150 (|a.hi| + |b.hi|) with |pt r| < 0.0014 |c_n|, below
# 2^-149 relative to the sum.
#
# r is normalized and |r| <= 0.00136 + 2^-146 (the reduction scripts), so
# |rh| <= 0.001361, |rm| <= 2^-62 and |rl| <= 2^-115. The polynomial is
# above 0.998 there, so the bound is also relative.
# must fail with: 1b-148 -> 1b-150
@rnd = float<ieee_64, ne>;
rh = rnd(rh_); rm = rnd(rm_); rl = rnd(rl_);
rv = rh + rm + rl;

# The polynomial, exactly.
P13 = inv_fact_13_0;
P12 = P13 * rv + inv_fact_12_0;
P11 = P12 * rv + inv_fact_11_0;
P10 = P11 * rv + inv_fact_10_0;
P9 = P10 * rv + inv_fact_9_0;
P8 = P9 * rv + (inv_fact_8_0 + inv_fact_8_1);
P7 = P8 * rv + (inv_fact_7_0 + inv_fact_7_1);
P6 = P7 * rv + (inv_fact_6_0 + inv_fact_6_1);
P5 = P6 * rv + (inv_fact_5_0 + inv_fact_5_1);
P4 = P5 * rv + (inv_fact_4_0 + inv_fact_4_1 + inv_fact_4_2);
P3 = P4 * rv + (inv_fact_3_0 + inv_fact_3_1 + inv_fact_3_2);
P2 = P3 * rv + (inv_fact_2_0 + inv_fact_2_1 + inv_fact_2_2);
P1 = P2 * rv + (inv_fact_1_0 + inv_fact_1_1 + inv_fact_1_2);
P0 = P1 * rv + (inv_fact_0_0 + inv_fact_0_1 + inv_fact_0_2);

# As computed.
p13 = inv_fact_13_0;
p12 = rnd(rnd(p13 * rh) + inv_fact_12_0);
p11 = rnd(rnd(p12 * rh) + inv_fact_11_0);
p10 = rnd(rnd(p11 * rh) + inv_fact_10_0);
p9 = rnd(rnd(p10 * rh) + inv_fact_9_0);
ah9 = p9 + 0; al9 = 0 * p9;  # the double-double (p, 0)
mph8 = rnd(ah9 * rh); mpl8 = ah9 * rh - mph8;
mt8 = rnd(mpl8 + rnd(rnd(ah9 * rm) + rnd(al9 * rh)));
mh8 = rnd(mph8 + mt8); ml8 = (mph8 + mt8) - mh8;
sh8 = rnd(mh8 + inv_fact_8_0); sl8 = (mh8 + inv_fact_8_0) - sh8;
st8 = rnd(sl8 + rnd(ml8 + inv_fact_8_1));
ah8 = rnd(sh8 + st8); al8 = (sh8 + st8) - ah8;
mph7 = rnd(ah8 * rh); mpl7 = ah8 * rh - mph7;
mt7 = rnd(mpl7 + rnd(rnd(ah8 * rm) + rnd(al8 * rh)));
mh7 = rnd(mph7 + mt7); ml7 = (mph7 + mt7) - mh7;
sh7 = rnd(mh7 + inv_fact_7_0); sl7 = (mh7 + inv_fact_7_0) - sh7;
st7 = rnd(sl7 + rnd(ml7 + inv_fact_7_1));
ah7 = rnd(sh7 + st7); al7 = (sh7 + st7) - ah7;
mph6 = rnd(ah7 * rh); mpl6 = ah7 * rh - mph6;
mt6 = rnd(mpl6 + rnd(rnd(ah7 * rm) + rnd(al7 * rh)));
mh6 = rnd(mph6 + mt6); ml6 = (mph6 + mt6) - mh6;
sh6 = rnd(mh6 + inv_fact_6_0); sl6 = (mh6 + inv_fact_6_0) - sh6;
st6 = rnd(sl6 + rnd(ml6 + inv_fact_6_1));
ah6 = rnd(sh6 + st6); al6 = (sh6 + st6) - ah6;
mph5 = rnd(ah6 * rh); mpl5 = ah6 * rh - mph5;
mt5 = rnd(mpl5 + rnd(rnd(ah6 * rm) + rnd(al6 * rh)));
mh5 = rnd(mph5 + mt5); ml5 = (mph5 + mt5) - mh5;
sh5 = rnd(mh5 + inv_fact_5_0); sl5 = (mh5 + inv_fact_5_0) - sh5;
st5 = rnd(sl5 + rnd(ml5 + inv_fact_5_1));
ah5 = rnd(sh5 + st5); al5 = (sh5 + st5) - ah5;
t5 = ah5 + al5;
m4 = t5 * rv * (1 + em4);
t4 = (m4 + (inv_fact_4_0 + inv_fact_4_1 + inv_fact_4_2)) * (1 + ea4);
m3 = t4 * rv * (1 + em3);
t3 = (m3 + (inv_fact_3_0 + inv_fact_3_1 + inv_fact_3_2)) * (1 + ea3);
m2 = t3 * rv * (1 + em2);
t2 = (m2 + (inv_fact_2_0 + inv_fact_2_1 + inv_fact_2_2)) * (1 + ea2);
m1 = t2 * rv * (1 + em1);
t1 = (m1 + (inv_fact_1_0 + inv_fact_1_1 + inv_fact_1_2)) * (1 + ea1);
m0 = t1 * rv * (1 + em0);
t0 = (m0 + (inv_fact_0_0 + inv_fact_0_1 + inv_fact_0_2)) * (1 + ea0);
{ |rh| <= 0.001361 /\ |rm| <= 1b-62 /\ |rl| <= 1b-115
  /\ |em0| <= 1b-150 /\ |ea0| <= 1b-149 /\ |em1| <= 1b-150 /\ |ea1| <= 1b-149 /\ |em2| <= 1b-150 /\ |ea2| <= 1b-149 /\ |em3| <= 1b-150 /\ |ea3| <= 1b-149 /\ |em4| <= 1b-150 /\ |ea4| <= 1b-149
  -> |t0 - P0| <= 1b-148 /\ |t0 - P0| in ? }

ah9 + al9 - P9 -> p9 - P9;
p12 - P12 -> (p12 - (p13 * rh + inv_fact_12_0)) + (p13 - P13) * rh - P13 * (rm + rl);
p11 - P11 -> (p11 - (p12 * rh + inv_fact_11_0)) + (p12 - P12) * rh - P12 * (rm + rl);
p10 - P10 -> (p10 - (p11 * rh + inv_fact_10_0)) + (p11 - P11) * rh - P11 * (rm + rl);
p9 - P9 -> (p9 - (p10 * rh + inv_fact_9_0)) + (p10 - P10) * rh - P10 * (rm + rl);
ah8 + al8 - P8 -> (ah9 + al9 - P9) * rv - ah9 * rl - al9 * (rm + rl) + (mt8 - (mpl8 + (ah9 * rm + al9 * rh))) + (st8 - (sl8 + (ml8 + inv_fact_8_1)));
ah7 + al7 - P7 -> (ah8 + al8 - P8) * rv - ah8 * rl - al8 * (rm + rl) + (mt7 - (mpl7 + (ah8 * rm + al8 * rh))) + (st7 - (sl7 + (ml7 + inv_fact_7_1)));
ah6 + al6 - P6 -> (ah7 + al7 - P7) * rv - ah7 * rl - al7 * (rm + rl) + (mt6 - (mpl6 + (ah7 * rm + al7 * rh))) + (st6 - (sl6 + (ml6 + inv_fact_6_1)));
ah5 + al5 - P5 -> (ah6 + al6 - P6) * rv - ah6 * rl - al6 * (rm + rl) + (mt5 - (mpl5 + (ah6 * rm + al6 * rh))) + (st5 - (sl5 + (ml5 + inv_fact_5_1)));
t4 - P4 -> (m4 + (inv_fact_4_0 + inv_fact_4_1 + inv_fact_4_2)) * ea4 + (t5 - P5) * rv + t5 * rv * em4;
t3 - P3 -> (m3 + (inv_fact_3_0 + inv_fact_3_1 + inv_fact_3_2)) * ea3 + (t4 - P4) * rv + t4 * rv * em3;
t2 - P2 -> (m2 + (inv_fact_2_0 + inv_fact_2_1 + inv_fact_2_2)) * ea2 + (t3 - P3) * rv + t3 * rv * em2;
t1 - P1 -> (m1 + (inv_fact_1_0 + inv_fact_1_1 + inv_fact_1_2)) * ea1 + (t2 - P2) * rv + t2 * rv * em1;
t0 - P0 -> (m0 + (inv_fact_0_0 + inv_fact_0_1 + inv_fact_0_2)) * ea0 + (t1 - P1) * rv + t1 * rv * em0;
