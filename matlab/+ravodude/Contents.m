% ravodude: physical properties of a three-component gas mixture,
% through the ravodude module, with the module's bits.
%
%   molar_mass    - ravodude.molar_mass(X): mean molar mass
%   heat_capacity - ravodude.heat_capacity(T, X): molar heat capacity
%   enthalpy      - ravodude.enthalpy(T, X): molar enthalpy
%   viscosity     - ravodude.viscosity(T, X): mixture viscosity
%   loading       - ravodude.loading(T, X): adsorbed amount of each component
%
%   T is the temperature in kelvin, X the component values, one
%   composition per row (1 to 3 columns). A column X is N states of one
%   component, not one state of N components. The states are T expanded
%   with X's rows, as T + zeros(size(X, 1), 1) would be; a one-result
%   function returns their shape (molar_mass, which has no T, a column).
%
%   T and X may be double, taken as they are, or single or of an integer
%   class, each value converted to the nearest double on its bits.
%   logical, char, complex, sparse, cell, struct and other inputs are
%   refused. Every error and warning has an identifier:
%      ravodude:arguments      the wrong number of inputs or outputs
%      ravodude:type           an input of a class that is refused
%      ravodude:components     X not a matrix of 1 to 3 columns
%      ravodude:sizes          T and X's rows that do not expand to one shape
%      ravodude:option         loading's option other than 'WriteRecords'
%      ravodude:notAboveZero   a temperature at or below zero (NaN is not):
%                              an error of loading, a warning of the others
%      ravodude:negativeValue  a component value below zero (-0 and NaN are
%                              not): a warning, naming the first as x(i,j)
%      ravodude:moduleLoad     the module cannot be loaded
%      ravodude:incomplete     the module did not complete a state
%
%   The module is the file named by the environment variable
%   RAVODUDE_MODULE if set, otherwise the one shipped with the functions;
%   each function loads it on its first call (clear ravodude.<name> to load
%   it again). docs/matlab-octave.md tells the rest, docs/model.md gives
%   each formula, its constants and the units.
