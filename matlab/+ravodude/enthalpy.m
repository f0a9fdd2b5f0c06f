%ENTHALPY  Molar enthalpy of the gas, through the ravodude module.
%   H = ravodude.enthalpy(T, X) is the enthalpy of each state at the
%   temperature T, in kelvin, with the component values X, one
%   composition per row (a column X: N states of one component).
%   Example:
%      ravodude.enthalpy(300, [0.2 0.3 0.5])   % 1.98797791666127
%
%   Each element is the heat capacity (ravodude.heat_capacity) times
%   T - 273.1499938964844, zero at that temperature. Unit: the heat
%   capacity's times kelvin, kJ/mol with the reading of the heat capacity
%   in kJ/(mol K); not stated (docs/model.md gives the formula, the
%   constants and the units).
%
%   A temperature at or below zero gives the module's value for it with
%   the warning ravodude:notAboveZero.
%   See help ravodude.Contents (help ravodude in MATLAB) for the shapes,
%   the classes taken and the errors, each with its identifier.
