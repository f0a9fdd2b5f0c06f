function build_ravodude()
% BUILD_RAVODUDE  Builds the functions ravodude.* with MATLAB's mex and a C
% compiler that MATLAB supports: in this folder, run build_ravodude, then
% addpath(pwd). Each function is a MEX file in +ravodude beside its help
% file, the gateway compiled with the function's name defined and linked
% with the array library; it loads the module of this release, lib/ravodude.so
% on Linux and ravodude.dll on Windows, in the folder above this one.
% GCC is told to contract no multiply-add into a fused one; Microsoft's
% compiler does not unless told to.
here = fileparts(mfilename('fullpath'));
helps = dir(fullfile(here, '+ravodude', '*.m'));
names = setdiff(strrep({helps.name}, '.m', ''), {'Contents'});
options = {'-R2018a', ['-I' here], ['-I' fullfile(here, '..', 'include')], '-DRAVODUDE_MODULE_UP=2'};
if ~ispc
  options = [options, {'-DRAVODUDE_MODULE_IN_LIB', 'CFLAGS=$CFLAGS -std=c11 -ffp-contract=off'}];
end
sources = fullfile(here, {'gateway.c', 'module.c', 'ravodude_arrays.c'});
for k = 1:numel(names)
  mex(options{:}, ['-DRAVODUDE_' upper(names{k})], sources{:}, '-outdir', fullfile(here, '+ravodude'), ...
      '-output', names{k});
end
end
