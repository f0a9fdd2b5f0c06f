# Property curves of the reference mixture (0.2, 0.3, 0.5) over temperature,
# from ravodude-eval's CSV. Usage: gnuplot -e "data='curves.csv'; out='curves.png'" curves.gp
set datafile separator ","
set terminal pngcairo size 1200,900 font "sans,11"
set output out
set multiplot layout 2,2 title "ravodude: reference mixture x = (0.2, 0.3, 0.5)"
set grid
set key top left
set xlabel "temperature [K]"
# The tables state no unit but kelvin (docs/model.md).
set ylabel "unit not stated"

set title "molar heat capacity"
plot data using 1:3 with lines lw 2 notitle

set title "mixture viscosity"
set logscale y
set format y "%g"
plot data using 1:5 with lines lw 2 notitle
unset logscale y
set format y "% h"

set title "molar enthalpy (zero near 273.15 K)"
plot data using 1:4 with lines lw 2 notitle

set title "adsorbed amount per component"
set key top right
plot data using 1:6 with lines lw 2 title "component 1", \
     data using 1:7 with lines lw 2 title "component 2", \
     data using 1:8 with lines lw 2 title "component 3"
unset multiplot
