% The Octave package as a user meets it, in one Octave process: pkg install
% -local of the release's file into the HOME this process is given, pkg
% load, then the functions from the installed package with the module for
% this processor beside them: the published values bit for bit, and a call
% of 10^6 states whose every 1000th state has the bits of its own call.
% Usage: octave-cli --norc --quiet octave_package.m PACKAGE PUBLISHED_VALUES_CSV TESTS_OCTAVE_DIR
% Prints the time pkg install took; exit status 1 on any failure, each
% printed.
1;

command_line = argv();
addpath(command_line{3});  % published_value_failures, same_bits
unsetenv("RAVODUDE_MODULE");
failures = {};

started = tic();
pkg("install", "-local", command_line{1});
printf("pkg install: %.2f s\n", toc(started));
pkg("load", "ravodude");
installed = pkg("list", "ravodude"){1}.dir;
names = {"molar_mass", "heat_capacity", "enthalpy", "viscosity", "loading"};
for name = names
  found = which(["ravodude." name{1}]);
  if ! strcmp(found, fullfile(installed, "+ravodude", [name{1} ".mex"]))
    failures{end + 1} = sprintf("ravodude.%s is %s, not the installed package's MEX file", name{1}, found);
  end
  if isempty(strfind(help(["ravodude." name{1}]), "docs/model.md"))
    failures{end + 1} = sprintf("help ravodude.%s: no help", name{1});
  end
end

failures = [failures, published_value_failures(command_line{2})];

% The module loaded is the package's for this processor.
maps = fileread("/proc/self/maps");
module = fullfile(installed, "lib", "x86_64", "ravodude.so");
if isempty(strfind(maps, module))
  failures{end + 1} = sprintf("the process has not mapped %s:\n%s", module,
                              strjoin(regexp(maps, "[^\n]*ravodude[^\n]*", "match"), "\n"));
end

% 10^6 states: one column of temperatures with one composition, and 10^6
% compositions for molar_mass.
n = 1e6;
t = linspace(200, 600, n)';
x = [0.2 0.3 0.5];
compositions = [linspace(0, 1, n)', linspace(1, 0, n)', repmat(0.25, n, 1)];
sample = (1:1000:n)';
for name = names
  f = str2func(["ravodude." name{1}]);
  if strcmp(name{1}, "molar_mass")
    all_states = f(compositions);
    alone = cell2mat(arrayfun(@(k) f(compositions(k, :)), sample, "UniformOutput", false));
  else
    all_states = f(t, x);
    alone = cell2mat(arrayfun(@(k) f(t(k), x), sample, "UniformOutput", false));
  end
  width = 1 + 2 * strcmp(name{1}, "loading");
  if ! isequal(size(all_states), [n width])
    failures{end + 1} = sprintf("ravodude.%s of 10^6 states: size %s", name{1}, mat2str(size(all_states)));
  elseif ! same_bits(all_states(sample, :), alone)
    failures{end + 1} = sprintf("ravodude.%s of 10^6 states differs from single calls", name{1});
  end
end

for failure = failures
  printf("FAIL: %s\n", failure{1});
end
if isempty(failures)
  printf("the Octave package: all checks passed\n");
end
exit(! isempty(failures));
