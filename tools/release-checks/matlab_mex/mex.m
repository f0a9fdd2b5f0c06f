% MEX  A stand-in for MATLAB's mex in Octave, for the release checks: it
% takes the options that the release's build_ravodude.m gives MATLAB's mex
% and builds with Octave's mkoctfile --mex instead; any other option is an
% error, so that the build command uses none that the check has not seen.
function mex(varargin)
  passed = {};
  cflags = "";
  outdir = ".";
  output = "";
  k = 1;
  while k <= nargin
    option = varargin{k};
    if strcmp(option, "-R2018a")
      % The release of the MEX API to build against: Octave has one.
    elseif strcmp(option, "-outdir") && k < nargin
      k += 1;
      outdir = varargin{k};
    elseif strcmp(option, "-output") && k < nargin
      k += 1;
      output = varargin{k};
    elseif strncmp(option, "CFLAGS=$CFLAGS ", 15)
      cflags = option(16:end);
    elseif strncmp(option, "-D", 2) || strncmp(option, "-I", 2) || ! isempty(regexp(option, '\.c$', "once"))
      passed{end + 1} = option;
    else
      error("ravodude_check:mex", "mex stand-in: an option it does not take: %s", option);
    end
    k += 1;
  end
  if isempty(output)
    error("ravodude_check:mex", "mex stand-in: no -output");
  end
  saved = getenv("CFLAGS");
  setenv("CFLAGS", [strtrim(mkoctfile("-p", "CFLAGS")) " " cflags]);
  [text, status] = mkoctfile("--mex", passed{:}, "-o", fullfile(outdir, [output ".mex"]));
  setenv("CFLAGS", saved);
  if status != 0
    error("ravodude_check:mex", "mkoctfile: %s", text);
  end
end
