%VISCOSITY  Mixture viscosity of the gas, through the ravodude module.
%   MU = ravodude.viscosity(T, X) is the viscosity of each state: T the
%   temperature in kelvin, X the component values, one composition per row
%   (1 to 3 columns). A column X is N states of one component, not one
%   state of N components. The states are T expanded with X's rows, as
%   T + zeros(size(X, 1), 1) would be; MU has their shape.
%
%   Each element is 0.001 times the sum of the component values times the
%   components' viscosities, each 1 at its component's reference
%   temperature. Unit: not stated, 0.001 times that of the components'
%   viscosities (docs/model.md gives the formula, the constants and the
%   units).
%
%   T and X may be double, single or of an integer class; each value
%   reaches the module as the double nearest to it. A temperature at or
%   below zero gives the module's value for it with the warning
%   ravodude:notAboveZero.
%   Errors: ravodude:type, ravodude:components, ravodude:sizes,
%   ravodude:arguments, ravodude:moduleLoad.
%
%   Example:
%      ravodude.viscosity(300, [0.2 0.3 0.5])   % 5.61857206375202e-04
%
%   See also ravodude.molar_mass, ravodude.heat_capacity,
%   ravodude.enthalpy, ravodude.loading.
