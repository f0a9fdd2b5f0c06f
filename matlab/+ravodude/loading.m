%LOADING  Adsorbed amount of each component, through the ravodude module.
%   Q = ravodude.loading(T, X) is the loading of each component in each
%   state under a competitive Langmuir isotherm: T the
%   temperature in kelvin, X the component values, one composition per row
%   (1 to 3 columns). A column X is N states of one component, not one
%   state of N components. The states are T expanded with X's rows, as
%   T + zeros(size(X, 1), 1) would be; Q has their shape,
%   with a last dimension of one element per component: an N-by-nc
%   matrix when the states form a vector, one state per row.
%
%   Component 2 never adsorbs. Unit: not stated, that of the capacities
%   times that of X times that of the affinities (docs/model.md gives the
%   formula, the constants and the units).
%
%   A temperature at or below zero is refused with the error
%   ravodude:notAboveZero: for it the module writes a diagnostic record
%   per component to the process's standard output (in Octave's GUI, not
%   to the command window). Q = ravodude.loading(T, X, 'WriteRecords', true)
%   calls the module anyway and returns its values (NaN).
%
%   T and X may be double, single or of an integer class; each value
%   reaches the module as the double nearest to it.
%   Errors: ravodude:type, ravodude:components, ravodude:sizes,
%   ravodude:arguments, ravodude:moduleLoad, ravodude:option.
%
%   Example:
%      ravodude.loading(300, [0.2 0.3 0.5])
%      % 3.56846999057278e-04  0  3.21814248833085e-03
%
%   See also ravodude.molar_mass, ravodude.heat_capacity,
%   ravodude.enthalpy, ravodude.viscosity.
