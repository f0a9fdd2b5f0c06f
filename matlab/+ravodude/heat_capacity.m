%HEAT_CAPACITY  Molar heat capacity of the gas, through the ravodude module.
%   CP = ravodude.heat_capacity(T, X) is the heat capacity of each state at
%   the temperature T, in kelvin, with the component values X, one
%   composition per row (a column X: N states of one component).
%   Example:
%      ravodude.heat_capacity(300, [0.2 0.3 0.5])   % 0.0740401290411987
%
%   Each element is 0.001 times the sum of the component values times the
%   components' cubic heat-capacity polynomials at T. Unit: not stated;
%   kJ/(mol K) if the polynomials give J/(mol K), as their magnitudes
%   suggest (docs/model.md gives the formula, the constants and the units).
%
%   A temperature at or below zero gives the module's value for it with
%   the warning ravodude:notAboveZero.
%   See help ravodude.Contents (help ravodude in MATLAB) for the shapes,
%   the classes taken and the errors, each with its identifier.
