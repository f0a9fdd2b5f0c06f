%ENTHALPY  Molar enthalpy of the gas, through the ravodude module.
%   H = ravodude.enthalpy(T, X) is the enthalpy of each state: T the
%   temperature in kelvin, X the component values, one composition per row
%   (1 to 3 columns). A column X is N states of one component, not one
%   state of N components. The states are T expanded with X's rows, as
%   T + zeros(size(X, 1), 1) would be; H has their shape.
%
%   Each element is the heat capacity (ravodude.heat_capacity) times
%   T - 273.1499938964844, zero at that temperature. Unit: the heat
%   capacity's times kelvin, kJ/mol with the reading of the heat capacity
%   in kJ/(mol K); not stated (docs/model.md gives the formula, the
%   constants and the units).
%
%   T and X may be double, single or of an integer class; each value
%   reaches the module as the double nearest to it. A temperature at or
%   below zero gives the module's value for it with the warning
%   ravodude:notAboveZero.
%   Errors: ravodude:type, ravodude:components, ravodude:sizes,
%   ravodude:arguments, ravodude:moduleLoad.
%
%   Example:
%      ravodude.enthalpy(300, [0.2 0.3 0.5])   % 1.98797791666127
%
%   See also ravodude.molar_mass, ravodude.heat_capacity,
%   ravodude.viscosity, ravodude.loading.
