% The functions ravodude.* in Octave, in one process: the published values
% bit for bit, the shapes of the results, the classes of the inputs, every
% refusal and warning with its identifier, and how the module is found.
% Usage: octave-cli --norc --quiet ravodude_tests.m MATLAB_DIR PUBLISHED_VALUES_CSV
%        INCOMPLETE_MODULE [HELPERS_DIR]
% MATLAB_DIR holds +ravodude, the module two folders above it;
% INCOMPLETE_MODULE is a stand-in whose viscosity leaves 400 K incomplete;
% HELPERS_DIR holds +ravodude_test with the helper that sets the
% floating-point environment.
% Exit status 1 on any failure, each failure printed.
1;

function check(condition, varargin)
  global failures
  if ! condition
    failures += 1;
    printf("FAIL: %s\n", sprintf(varargin{:}));
  end
end

% The error identifier and message that calling f raises, "" for none.
function [identifier, message] = raised(f)
  identifier = "";
  message = "";
  try
    f();
  catch failure
    identifier = failure.identifier;
    message = failure.message;
  end
end

% f's result, and the identifier and message of the warning id (by default
% ravodude:notAboveZero) it gives, "" for none. Octave records no warning that is off, so the warning is taken as
% an error in a second call.
function [result, identifier, message] = warned(f, id)
  if nargin < 2
    id = "ravodude:notAboveZero";
  end
  state = warning("query", id).state;
  warning("off", id);
  result = f();
  warning("error", id);
  [identifier, message] = raised(f);
  warning(state, id);
end

global failures
failures = 0;
command_line = argv();
addpath(command_line{1});
addpath(fileparts(mfilename("fullpath")));  % the helpers shared with the Octave package's check
unsetenv("RAVODUDE_MODULE");  % the module beside the MEX files, but where said otherwise
mix = [0.2 0.3 0.5];

% The published values, bit for bit.
for failure = published_value_failures(command_line{2})
  check(false, "%s", failure{1});
end

% NaN results carry the first NaN input's payload, as from the module itself.
payload = hex2num("7ff8000000000123");
check(same_bits(ravodude.loading(payload, mix), repmat(payload, 1, 3)), "a NaN's payload is lost");
check(same_bits(ravodude.viscosity(300, [payload 0.3 0.5]), payload), "a NaN's payload is lost");

% Shapes: the states are t expanded with x's rows; each element has the bits
% of the state's own call. Each state has a temperature and a composition of
% its own, so that any mix-up of strides shows.
compositions = [0.2 0.3 0.5; 0.6 0.1 0.3; 0.1 0.8 0.1; 0.25 0.25 0.5; 0.9 0.05 0.05];
shapes = {  % t, rows of x, components, the states' shape
  [1 1], 1, 3, [1 1];
  [1 4], 1, 3, [1 4];
  [4 1], 1, 3, [4 1];
  [2 3], 1, 2, [2 3];
  [2 3 2], 1, 3, [2 3 2];
  [1 1], 4, 3, [4 1];
  [4 1], 4, 1, [4 1];
  [1 5], 4, 3, [4 5];
  [4 2 2], 4, 2, [4 2 2];
  [1 3 2], 5, 3, [5 3 2];
  [0 1], 1, 3, [0 1];
  [1 1], 0, 3, [0 1];
  [1 0], 5, 3, [5 0];
};
names = {"heat_capacity", "enthalpy", "viscosity", "loading"};
for s = 1:rows(shapes)
  [t_size, n, nc, states] = shapes{s, :};
  t = reshape(250 + 10 * (1:prod(t_size)), t_size);
  x = compositions(1:n, 1:nc);
  if n == 0
    x = zeros(0, nc);
  end
  expanded_t = t + zeros(n, 1);
  for name = names
    f = @(varargin) feval(["ravodude." name{1}], varargin{:});
    result = f(t, x);
    per_component = strcmp(name{1}, "loading");
    shape = states;
    if per_component
      if numel(states) == 2 && any(states == 1)
        shape = [prod(states) nc];
      else
        shape = [states nc];
      end
      shape = size(zeros(shape));  % as Octave writes it, trailing ones dropped
    end
    check(isequal(size(result), shape), "%s of t %s and x %s: size %s, not %s", name{1},
          mat2str(t_size), mat2str(size(x)), mat2str(size(result)), mat2str(shape));
    if ! isequal(size(result), shape)
      continue;
    end
    count = prod(states);
    for k = 1:count
      row = mod(k - 1, max(n, 1)) + 1;
      one = f(expanded_t(k), x(row, :));
      if per_component
        got = result(k + count * (0:nc - 1));
      else
        got = result(k);
      end
      check(same_bits(got, one), "%s of t %s and x %s: state %d differs from its own call",
            name{1}, mat2str(t_size), mat2str(size(x)), k);
    end
  end
end
for n = [1 4 0]
  x = compositions(1:n, :);
  if n == 0
    x = zeros(0, 3);
  end
  result = ravodude.molar_mass(x);
  check(isequal(size(result), [n 1]), "molar_mass of %d compositions: size %s", n,
        mat2str(size(result)));
  for k = 1:n
    check(same_bits(result(k), ravodude.molar_mass(x(k, :))), "molar_mass: row %d differs", k);
  end
end
% A result of 2^16 elements or more is made another way (gateway.c). It
% has the bits and shape of the same states in smaller calls, whatever the
% user's path holds: here a function named zeros that returns a string.
% Compared as integers: num2hex of so many elements takes seconds.
same_large = @(a, b) isequal(size(a), size(b)) && strcmp(class(a), "double") && ...
                     isequal(typecast(a(:), "uint64"), typecast(b(:), "uint64"));
shadow = tempname();
mkdir(shadow);
file = fopen(fullfile(shadow, "zeros.m"), "w");
fputs(file, "function z = zeros(varargin)\n  z = 'not zeros';\nend\n");
fclose(file);
mix = compositions(1, :);
for t_size = {[70000 1], [1 70000], [100 350 2]}
  t = reshape(linspace(200, 600, prod(t_size{1})), t_size{1});
  half = floor(numel(t) / 2);
  for name = names
    f = @(varargin) feval(["ravodude." name{1}], varargin{:});
    % the states as a column, or N-by-nc for loading
    expected = [f(reshape(t(1:half), [], 1), mix); f(reshape(t(half + 1:end), [], 1), mix)];
    if strcmp(name{1}, "loading") && numel(t_size{1}) > 2
      expected = reshape(expected, [t_size{1} columns(mix)]);
    elseif ! strcmp(name{1}, "loading")
      expected = reshape(expected, t_size{1});
    end
    addpath(shadow);
    result = f(t, mix);
    rmpath(shadow);
    check(same_large(result, expected), "%s of t %s: the large result differs from smaller calls'", name{1},
          mat2str(t_size{1}));
  end
end
x = [linspace(0.1, 0.4, 70000)', repmat(0.3, 70000, 1), linspace(0.6, 0.3, 70000)'];
addpath(shadow);
result = ravodude.molar_mass(x);
rmpath(shadow);
check(same_large(result, [ravodude.molar_mass(x(1:35000, :)); ravodude.molar_mass(x(35001:end, :))]),
      "molar_mass of 70000 compositions: the large result differs from smaller calls'");
delete(fullfile(shadow, "zeros.m"));
rmdir(shadow);
% A column x is states of one component, not one state of several.
check(same_bits(ravodude.molar_mass([1; 2]), [ravodude.molar_mass(1); ravodude.molar_mass(2)]),
      "a column x is not read as states of one component");

% Types: single and the integer classes reach the module as the double
% nearest to each value; logical, char, complex, sparse, cell and struct
% are refused.
classes = {"single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
for c = classes
  t = cast([300 350], c{1});
  x = cast([2 3 5], c{1});
  for name = names
    f = @(varargin) feval(["ravodude." name{1}], varargin{:});
    check(same_bits(f(t, x), f(double(t), double(x))) && same_bits(f(t, [2 3 5]), f(double(t), [2 3 5])),
          "%s of %s differs from that of the same doubles", name{1}, c{1});
  end
  check(same_bits(ravodude.molar_mass(x), ravodude.molar_mass(double(x))),
        "molar_mass of %s differs from that of the same doubles", c{1});
end
% Integers beyond 2^53 round to the nearest double, ties to even; a
% subnormal single widens exactly.
nearest = {int64(2^53) + 1, 2^53; int64(2^53) + 3, 2^53 + 4; intmax("int64"), 2^63;
           intmin("int64"), -2^63; intmax("uint64"), 2^64; uint64(2^53) + 3, 2^53 + 4;
           single(1e-40), double(single(1e-40)); -realmin("single") / 4, -realmin("single") / 4};
for k = 1:rows(nearest)
  check(same_bits(ravodude.molar_mass(nearest{k, 1}), ravodude.molar_mass(nearest{k, 2})),
        "molar_mass of %s %s is not that of the nearest double %.17g", class(nearest{k, 1}),
        num2str(nearest{k, 1}), nearest{k, 2});
end
refused = {true, "a", 1 + 2i, sparse(1), {1}, struct("t", 1), @sin, single(1 + 1i), int8([])};
for k = 1:numel(refused)
  value = refused{k};
  if isinteger(value)
    continue;  % an empty integer array is a valid empty input, checked below
  end
  check(strcmp(raised(@() ravodude.viscosity(value, mix)), "ravodude:type"),
        "a t of class %s is not refused", class(value));
  check(strcmp(raised(@() ravodude.loading(300, value)), "ravodude:type"),
        "an x of class %s is not refused", class(value));
  check(strcmp(raised(@() ravodude.molar_mass(value)), "ravodude:type"),
        "molar_mass: an x of class %s is not refused", class(value));
end
check(isequal(size(ravodude.viscosity(int8(zeros(1, 0)), mix)), [1 0]), "an empty int8 t");

% Refusals, each with its identifier.
refusals = {
  @() ravodude.viscosity(300), "ravodude:arguments";
  @() ravodude.viscosity(300, mix, 1), "ravodude:arguments";
  @() ravodude.molar_mass(), "ravodude:arguments";
  @() ravodude.molar_mass(300, mix), "ravodude:arguments";
  @() ravodude.viscosity(300, mix, "WriteRecords", true), "ravodude:arguments";
  @() ravodude.loading(300, mix, "WriteRecords"), "ravodude:arguments";
  @() ravodude.viscosity(300, [1 2 3 4]), "ravodude:components";
  @() ravodude.viscosity(300, zeros(1, 0)), "ravodude:components";
  @() ravodude.viscosity(300, ones(1, 3, 2)), "ravodude:components";
  @() ravodude.molar_mass(zeros(2, 4)), "ravodude:components";
  @() ravodude.viscosity([300; 310; 320], [mix; mix]), "ravodude:sizes";
  @() ravodude.loading(zeros(2, 1) + 300, ones(3, 1)), "ravodude:sizes";
  @() ravodude.loading(300, mix, "Records", true), "ravodude:option";
  @() ravodude.loading(300, mix, 1, true), "ravodude:option";
  @() ravodude.loading(300, mix, "WriteRecords", 2), "ravodude:option";
  @() ravodude.loading(300, mix, "WriteRecords", [true true]), "ravodude:option";
  @() ravodude.loading(300, mix, "WriteRecords", "yes"), "ravodude:option";
};
for k = 1:rows(refusals)
  identifier = raised(refusals{k, 1});
  check(strcmp(identifier, refusals{k, 2}), "%s: raised \"%s\", not %s", func2str(refusals{k, 1}),
        identifier, refusals{k, 2});
end
try
  [a, b] = ravodude.viscosity(300, mix);
  check(false, "two outputs are not refused");
catch failure
  check(strcmp(failure.identifier, "ravodude:arguments"), "two outputs: %s", failure.identifier);
end

% At or below zero: loading refuses, naming the first such temperature,
% unless given 'WriteRecords', true (in any case of the name); the other
% functions warn, naming it, and return the module's values. NaN is not
% at or below zero.
[identifier, message] = raised(@() ravodude.loading([300 -0 -5], mix));
check(strcmp(identifier, "ravodude:notAboveZero") && ! isempty(strfind(message, "t(2) = -0 ")),
      "loading of -0: %s %s", identifier, message);
check(strcmp(raised(@() ravodude.loading(int8(-5), mix, "WriteRecords", false)),
             "ravodude:notAboveZero"), "loading refuses no temperature with WriteRecords false");
check(strcmp(raised(@() ravodude.loading(zeros(1, 0), zeros(0, 3) + 1)), ""),
      "loading of no states refused");
q = ravodude.loading(-5, mix, "writeRecords", true);
check(same_bits(q, repmat(hex2num("fff8000000000000"), 1, 3)), "loading at -5 K: %s", mat2str(q));
for name = {"heat_capacity", "enthalpy", "viscosity"}
  f = @(varargin) feval(["ravodude." name{1}], varargin{:});
  t = [300 NaN 0 -2];
  [result, identifier, message] = warned(@() f(t, mix));
  check(strcmp(identifier, "ravodude:notAboveZero") && ! isempty(strfind(message, "t(3) = 0;")) &&
        ! isempty(strfind(message, ["ravodude." name{1}])),
        "%s: warning \"%s\": %s", name{1}, identifier, message);
  check(same_bits(result, warned(@() [f(300, mix), f(NaN, mix), f(0, mix), f(-2, mix)])),
        "%s: a warned call's values differ", name{1});
  [~, identifier] = warned(@() f([300 NaN 1e-300], mix));
  check(strcmp(identifier, ""), "%s warns of NaN or a positive temperature", name{1});
end

% A component value below zero (-0 and NaN are not) draws a warning that
% names the first, by the row and column of x where the first state that
% holds one reads it, whatever x's class; the values are the module's.
negative_cases = {
  {@() ravodude.molar_mass([0.2 0.3 0.5; 0.2 -0.3 -0.5]), "x(2,2) = -0.29999999999999999;", ...
   @() [ravodude.molar_mass([0.2 0.3 0.5]); ravodude.molar_mass([0.2 -0.3 -0.5])]}
  {@() ravodude.viscosity([300; 400], [0.2 0.3 0.5; -1 0.3 0.5]), "x(2,1) = -1;", ...
   @() [ravodude.viscosity(300, [0.2 0.3 0.5]); ravodude.viscosity(400, [-1 0.3 0.5])]}
  {@() ravodude.loading([300 400], [0.2 -0.3 0.5]), "x(1,2) = -0.29999999999999999;", ...
   @() [ravodude.loading(300, [0.2 -0.3 0.5]); ravodude.loading(400, [0.2 -0.3 0.5])]}
  {@() ravodude.heat_capacity([300 350], int16([2 3 -5])), "x(1,3) = -5;", ...
   @() [ravodude.heat_capacity(300, [2 3 -5]), ravodude.heat_capacity(350, [2 3 -5])]}
  {@() ravodude.enthalpy(300, single([-0.25 0.5])), "x(1,1) = -0.25;", ...
   @() ravodude.enthalpy(300, [-0.25 0.5])}
};
for k = 1:numel(negative_cases)
  [f, where, separately] = negative_cases{k}{:};
  [result, identifier, message] = warned(f, "ravodude:negativeValue");
  check(strcmp(identifier, "ravodude:negativeValue") && ! isempty(strfind(message, where)),
        "negative value %d: warning \"%s\": %s", k, identifier, message);
  check(same_bits(result, warned(separately, "ravodude:negativeValue")),
        "negative value %d: a warned call's values differ", k);
end
[~, identifier] = warned(@() ravodude.viscosity(300, [-0 NaN 0.5]), "ravodude:negativeValue");
check(strcmp(identifier, ""), "viscosity warns of -0 or NaN as a negative value");

% In a host's other floating-point environments, each of which the
% interpreter's own arithmetic shows to be in force, every input reaches
% the module as the same double, and every result has the same bits: the
% conversions work on the bits, the module guards itself. x86-64 only.
if numel(command_line) > 3 && ! isempty(command_line{4})
  addpath(command_line{4});
  tiny = realmin("single") / 4;  % a subnormal single, 0 under denormals-are-zero
  % The inputs are made here, in the default environment, and the calls'
  % handles capture them.
  calls = {@ravodude.molar_mass, {int64(2^53) + 1};
           @ravodude.molar_mass, {intmax("uint64")};
           @ravodude.molar_mass, {[tiny; -tiny; single(0.1)]};
           @ravodude.heat_capacity, {single(300.1), [tiny; 0.5]};
           @ravodude.enthalpy, {int64(2^53) + 3, single([0.2 0.3 0.5])};
           @ravodude.viscosity, {300, [0.2 0.3 0.5]};
           @ravodude.loading, {tiny, [1 0 1]};
           @ravodude.loading, {single(350.7), [realmin() / 8 0.3 0.5]}};
  calls = arrayfun(@(k) @() calls{k, 1}(calls{k, 2}{:}), 1:rows(calls), "UniformOutput", false);
  expected = cellfun(@(f) warned(f), calls, "UniformOutput", false);
  environments = {1, 0, @() 1 + 2^-60 > 1;
                  2, 1, @() realmin() / 2 == 0 && 1 - 2^-60 < 1;
                  3, 1, @() -1 - 2^-60 == -1 && realmin() / 2 == 0;
                  0, 1, @() realmin() / 2 == 0};
  for e = 1:rows(environments)
    [rounding, flush, in_force] = environments{e, :};
    ravodude_test.fp_environment(rounding, flush);
    shown = in_force();
    got = cell(size(calls));
    identifiers = cell(size(calls));
    for k = 1:numel(calls)
      [got{k}, identifiers{k}] = warned(calls{k});
    end
    ravodude_test.fp_environment();
    check(shown, "rounding %d, flush %d: not in force", rounding, flush);
    for k = 1:numel(calls)
      check(same_bits(got{k}, expected{k}) && isempty(identifiers{k}),
            "rounding %d, flush %d: call %d gives %s, not %s, warning \"%s\"", rounding, flush, k,
            mat2str(got{k}, 17), mat2str(expected{k}, 17), identifiers{k});
    end
  end
end

% The module: RAVODUDE_MODULE names it; otherwise the one two folders above
% the MEX files. Each function loads it on its first call after a clear.
module = fullfile(fileparts(command_line{1}), "ravodude.so");
expected = ravodude.viscosity(300, mix);
for case_ = {{module, ""}, {fullfile(tempdir(), "no-such-module.so"), "ravodude:moduleLoad"},
             {"libm.so.6", "ravodude:moduleLoad"}, {"", ""}}
  [path, expected_identifier] = case_{1}{:};
  if isempty(path)
    unsetenv("RAVODUDE_MODULE");
  else
    setenv("RAVODUDE_MODULE", path);
  end
  clear("ravodude.viscosity");
  [identifier, message] = raised(@() ravodude.viscosity(300, mix));
  check(strcmp(identifier, expected_identifier), "RAVODUDE_MODULE=%s: \"%s\" %s", path, identifier,
        message);
  if isempty(identifier)
    check(same_bits(ravodude.viscosity(300, mix), expected), "RAVODUDE_MODULE=%s: other bits", path);
  else
    check(! isempty(strfind(message, "RAVODUDE_MODULE")) && ! isempty(strfind(message, path)),
          "RAVODUDE_MODULE=%s: the message does not say where the path came from: %s", path, message);
  end
end

% A state the module leaves incomplete is an error that names it, and the
% result is not returned.
setenv("RAVODUDE_MODULE", command_line{3});
clear("ravodude.viscosity");
check(same_bits(ravodude.viscosity([300 350], mix), [300 350]), "the stand-in module is not loaded");
[identifier, message] = raised(@() ravodude.viscosity([300 350 400 450], mix));
check(strcmp(identifier, "ravodude:incomplete") && ! isempty(strfind(message, "state 3 (istat 7)")),
      "a state left incomplete: \"%s\" %s", identifier, message);
unsetenv("RAVODUDE_MODULE");
clear("ravodude.viscosity");

printf("%d failures\n", failures);
exit(failures > 0);
