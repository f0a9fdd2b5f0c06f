%VISCOSITY  Mixture viscosity of the gas, through the ravodude module.
%   MU = ravodude.viscosity(T, X) is the viscosity of each state at the
%   temperature T, in kelvin, with the component values X, one
%   composition per row (a column X: N states of one component).
%   Example:
%      ravodude.viscosity(300, [0.2 0.3 0.5])   % 5.61857206375202e-04
%
%   Each element is 0.001 times the sum of the component values times the
%   components' viscosities, each 1 at its component's reference
%   temperature. Unit: not stated, 0.001 times that of the components'
%   viscosities (docs/model.md gives the formula, the constants and the
%   units).
%
%   A temperature at or below zero gives the module's value for it with
%   the warning ravodude:notAboveZero.
%   See help ravodude.Contents (help ravodude in MATLAB) for the shapes,
%   the classes taken and the errors, each with its identifier.
