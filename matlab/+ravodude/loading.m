%LOADING  Adsorbed amount of each component, through the ravodude module.
%   Q = ravodude.loading(T, X) is the loading of each component in each
%   state under a competitive Langmuir isotherm, at the temperature T, in
%   kelvin, with the component values X, one composition per row (a
%   column X: N states of one component). Q has the states' shape with a
%   last dimension of one element per component: an N-by-nc matrix, one
%   state per row, when the states form a vector.
%   Example:
%      ravodude.loading(300, [0.2 0.3 0.5])
%      % 3.56846999057278e-04  0  3.21814248833085e-03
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
%   See help ravodude.Contents (help ravodude in MATLAB) for the shapes,
%   the classes taken and the errors, each with its identifier.
