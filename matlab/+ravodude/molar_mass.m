%MOLAR_MASS  Mean molar mass of the gas, through the ravodude module.
%   M = ravodude.molar_mass(X) is the mean molar mass of each row of the
%   component values X; M is a column, one element per row. A column X is
%   N states of one component, not one state of N components.
%   Example:
%      ravodude.molar_mass([0.5 0.25 0.25])   % 71.0975008010864
%
%   Each element is the sum of the component values times the
%   components' molar masses (78.11000061035156, 44.0099983215332,
%   84.16000366210938). Unit: not stated, that of the molar masses, which
%   have the magnitude of g/mol (docs/model.md gives the formula, the
%   constants and the units).
%
%   See help ravodude.Contents (help ravodude in MATLAB) for the shapes,
%   the classes taken and the errors, each with its identifier.
