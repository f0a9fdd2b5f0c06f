% The functions ravodude.* as users of the release meet them in Octave, in
% one Octave process:
%  - the Octave package, installed by pkg install -local into the HOME this
%    process is given and loaded by pkg load: the help, the published values
%    bit for bit, the module for this processor mapped from the package,
%    and a call of 10^6 states whose every 1000th state has the bits of its
%    own call;
%  - the folder matlab of the x86-64 tarball, built by its build_ravodude.m
%    with a stand-in for MATLAB's mex (matlab_mex/mex.m): the published
%    values, and the tarball's module mapped.
% Usage: octave-cli --norc --quiet octave_functions.m PACKAGE TARBALL_MATLAB_DIR PUBLISHED_VALUES_CSV
%        TESTS_OCTAVE_DIR
% Prints the time pkg install took; exit status 1 on any failure, each
% printed.
1;

function listed = names()
  listed = {"molar_mass", "heat_capacity", "enthalpy", "viscosity", "loading"};
end

% The failures of the functions ravodude.*, which must be the MEX files in
% the folder given, loading the module given.
function failures = functions_failures(package_folder, module, csv)
  failures = {};
  for name = names()
    found = which(["ravodude." name{1}]);
    if ! strcmp(found, fullfile(package_folder, [name{1} ".mex"]))
      failures{end + 1} = sprintf("ravodude.%s is %s, not the MEX file in %s", name{1}, found, package_folder);
    end
    if isempty(strfind(help(["ravodude." name{1}]), "docs/model.md"))
      failures{end + 1} = sprintf("help ravodude.%s: no help", name{1});
    end
  end
  failures = [failures, published_value_failures(csv)];
  maps = fileread("/proc/self/maps");
  if isempty(strfind(maps, module))
    failures{end + 1} = sprintf("the process has not mapped %s, but:\n%s", module,
                                strjoin(regexp(maps, "[^\n]*ravodude[^\n]*", "match"), "\n"));
  end
end

command_line = argv();
[package, tarball_matlab, csv] = command_line{1:3};
addpath(command_line{4});  % published_value_failures, same_bits
unsetenv("RAVODUDE_MODULE");

started = tic();
pkg("install", "-local", package);
printf("pkg install: %.2f s\n", toc(started));
pkg("load", "ravodude");
installed = pkg("list", "ravodude"){1}.dir;
failures = functions_failures(fullfile(installed, "+ravodude"), fullfile(installed, "lib", "x86_64", "ravodude.so"),
                              csv);

% 10^6 states: one column of temperatures with one composition, and 10^6
% compositions for molar_mass.
n = 1e6;
t = linspace(200, 600, n)';
x = [0.2 0.3 0.5];
compositions = [linspace(0, 1, n)', linspace(1, 0, n)', repmat(0.25, n, 1)];
sample = (1:1000:n)';
for name = names()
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

% The tarball's folder for MATLAB, in place of the package.
pkg("unload", "ravodude");
for name = names()
  clear(["ravodude." name{1}]);
end
warning("off", "Octave:shadowed-function");
addpath(fullfile(fileparts(mfilename("fullpath")), "matlab_mex"));
addpath(tarball_matlab);
build_ravodude();
rehash();  % the MEX files, new since the folder was read
failures = [failures, functions_failures(fullfile(tarball_matlab, "+ravodude"),
                                         fullfile(fileparts(tarball_matlab), "lib", "ravodude.so"), csv)];

for failure = failures
  printf("FAIL: %s\n", failure{1});
end
if isempty(failures)
  printf("the Octave package and the tarball's folder for MATLAB: all checks passed\n");
end
exit(! isempty(failures));
