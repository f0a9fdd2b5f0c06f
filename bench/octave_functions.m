% The functions ravodude.* in Octave beside a C host's loop over the same
% states, and a single-state call beside an empty MEX call.
% Usage: octave-cli --norc --quiet octave_functions.m BUILD_DIR [REPETITIONS [ROUNDS]]
%
% Rows, each the best of its repetitions:
% - every function on 10^6 states: ns per state, and of export_loop, a C
%   host that calls the export in a plain loop over the same states in the
%   same run (target: at most 1.5 times the C loop); the results' bits must
%   match. The states are 10^6 temperatures with one composition; for
%   molar_mass, which takes no temperature, the 10^6 rows of an N-by-3
%   array of compositions, which the C loop reads row by row too;
% - each function on one state, t = 300 and x = [0.2 0.3 0.5] as a user
%   writes them, beside ravodude.empty, an empty MEX function in the same
%   package folder called with the same arguments: µs per call, each round a
%   batch of each in random order, so that a slow spell of a shared machine
%   falls on both (target: at most twice the empty call).
% Run from tools/bench, with the build tree's MEX files and module.
1;

% The sum of the results' bits modulo 2^64, as export_loop prints it.
function text = checksum(result)
  words = double(typecast(result(:), "uint32"));  % low word first: little-endian
  low = sum(words(1:2:end));  % below 2^53: exact
  high = sum(words(2:2:end)) + floor(low / 2^32);
  text = sprintf("%08x%08x", mod(high, 2^32), mod(low, 2^32));
end

% A temporary file of the doubles of `values`, in column order.
function name = doubles_file(values)
  name = [tempname() ".bin"];
  file = fopen(name, "w");
  fwrite(file, values, "double");
  fclose(file);
end

function ns = best_ns_per_state(f, arguments_, repetitions, count)
  ns = Inf;
  for r = 1:repetitions
    start = tic();
    f(arguments_{:});
    ns = min(ns, toc(start) * 1e9 / count);
  end
end

command_line = argv();
build = make_absolute_filename(command_line{1});
repetitions = 15;  % the C loop too: a shared machine has slow spells
rounds = 40;
if numel(command_line) > 1
  repetitions = str2double(command_line{2});
end
if numel(command_line) > 2
  rounds = str2double(command_line{3});
end
addpath(fullfile(build, "matlab"));
unsetenv("RAVODUDE_MODULE");

mix = [0.2 0.3 0.5];
routines = {"molar_mass", "SU55IF_PUAVMOLW"; "heat_capacity", "SU55IF_PUGHCAPMCV";
            "enthalpy", "SU55IF_PUGENTHM"; "viscosity", "SU55IF_PUGVISC";
            "loading", "SU55IF_PUGISOC"};
count = 10^6;
t = linspace(200, 600, count)';
a = linspace(0.1, 0.4, count)';
x = [a, repmat(0.3, count, 1), 0.7 - a];
% The C loop's states: the temperatures; for molar_mass, x's rows one after another.
t_file = doubles_file(t);
x_file = doubles_file(x');
status = 0;
printf("%-15s%10s%9s%15s   (ns per state, 10^6 states)\n", "function",
       "Octave", "C loop", "Octave / C");
for k = 1:rows(routines)
  [name, export] = routines{k, :};
  f = str2func(["ravodude." name]);
  if strcmp(name, "molar_mass")
    arguments_ = {x};
    states_file = x_file;
  else
    arguments_ = {t, mix};
    states_file = t_file;
  end
  octave = best_ns_per_state(f, arguments_, repetitions, count);
  [failed, output] = system(sprintf("'%s' '%s' %s '%s' %d", fullfile(build, "export_loop"),
                                    fullfile(build, "ravodude.so"), export, states_file, repetitions));
  if failed
    error("export_loop failed: %s", output);
  end
  c_loop = sscanf(output, "%f", 1);
  c_sum = strtrim(output(find(output == " ", 1):end));
  if ! strcmp(checksum(f(arguments_{:})), c_sum)
    printf("%s: the results differ from the C loop's\n", name);
    status = 1;
  end
  ratio = octave / c_loop;
  printf("%-15s%10.1f%9.1f%15.2f%s\n", name, octave, c_loop, ratio,
         merge(ratio <= 1.5, "", "   above the target of 1.5"));
end
delete(t_file);
delete(x_file);

batch = 20000;  % calls per timed batch: a few tens of ms
printf("\n%-15s%10s%10s%15s   (µs per call, one state, best of %d rounds)\n", "function", "call",
       "empty", "call / empty", rounds);
for k = 1:rows(routines)
  name = routines{k, 1};
  % Both loops as a user writes them, each parsed once.
  arguments_ = merge(strcmp(name, "molar_mass"), "mix", "300, mix");
  loops = {sprintf("for i = 1:%d; ravodude.%s(%s); end", batch, name, arguments_),
           sprintf("for i = 1:%d; ravodude.empty(%s); end", batch, arguments_)};
  best = [Inf Inf];  % the function's call, the empty call's
  for round = 1:rounds
    for which = randperm(2)
      start = tic();
      eval(loops{which});
      best(which) = min(best(which), toc(start) * 1e6 / batch);
    end
  end
  ratio = best(1) / best(2);
  printf("%-15s%10.3f%10.3f%15.2f%s\n", name, best(1), best(2), ratio,
         merge(ratio <= 2, "", "   above the target of 2"));
end
exit(status);
