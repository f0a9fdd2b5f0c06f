%MOLAR_MASS  Mean molar mass of the gas, through the ravodude module.
%   M = ravodude.molar_mass(X) is the mean molar mass of each composition:
%   X holds the component values, one composition per row (1 to 3
%   columns); M is a column, one element per row. A column X is N
%   states of one component, not one state of N components.
%
%   Each element is the sum of the component values times the
%   components' molar masses (78.11000061035156, 44.0099983215332,
%   84.16000366210938). Unit: not stated, that of the molar masses, which
%   have the magnitude of g/mol (docs/model.md gives the formula, the
%   constants and the units).
%
%   X may be double, single or of an integer class; each value reaches
%   the module as the double nearest to it.
%   Errors: ravodude:type, ravodude:components, ravodude:arguments,
%   ravodude:moduleLoad.
%
%   Example:
%      ravodude.molar_mass([0.5 0.25 0.25])   % 71.0975008010864
%
%   See also ravodude.heat_capacity, ravodude.enthalpy,
%   ravodude.viscosity, ravodude.loading.
