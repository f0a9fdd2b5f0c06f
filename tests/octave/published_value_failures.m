% PUBLISHED_VALUE_FAILURES  The published values of the module's own tests
% (the CSV file named), those of 1 to 3 components, from the functions
% ravodude.* on the path, bit for bit: one state, then four copies of it as
% an array of states. A message for each failure; none when all hold.
% The warnings of a temperature at or below zero and of a value below zero
% are silenced meanwhile.
function failures = published_value_failures(csv)
  functions = struct("SU55IF_PUAVMOLW", @ravodude.molar_mass, "SU55IF_PUGHCAPMCV", @ravodude.heat_capacity,
                     "SU55IF_PUGENTHM", @ravodude.enthalpy, "SU55IF_PUGVISC", @ravodude.viscosity,
                     "SU55IF_PUGISOC", @ravodude.loading);
  failures = {};
  warnings = {"ravodude:notAboveZero", "ravodude:negativeValue"};
  states = cellfun(@(id) warning("query", id).state, warnings, "UniformOutput", false);
  cellfun(@(id) warning("off", id), warnings);
  lines = strsplit(fileread(csv), "\n");
  read = {};
  for k = 1:numel(lines)
    line = strtrim(lines{k});
    if isempty(line) || line(1) == "#" || strncmp(line, "routine,", 8)
      continue;
    end
    fields = strsplit(line, ",");
    nc = str2double(fields{2});
    if nc < 1 || nc > 3
      continue;  % the functions take 1 to 3 component values, checked before the module
    end
    f = functions.(fields{1});
    [t, unread] = published_numbers(fields{3});
    [x, unread_x] = published_numbers(fields{4});
    [expected, unread_expected] = published_numbers(fields{5});
    if unread || unread_x || unread_expected
      failures{end + 1} = sprintf("%s: unreadable published value", line);
      continue;
    end
    x = x(1:nc);
    nan_expected = isnan(expected);
    if strcmp(fields{1}, "SU55IF_PUAVMOLW")
      one = f(x);
      four = f(repmat(x, 4, 1));
    else
      one = f(t, x);
      four = f(repmat(t, 4, 1), repmat(x, 4, 1));
    end
    if ! (isequal(size(one), size(expected)) && all(isnan(one) == nan_expected) &&
          same_bits(one(! nan_expected), expected(! nan_expected)))
      failures{end + 1} = sprintf("%s: %s gives %s", line, fields{1}, mat2str(one, 17));
    end
    if ! same_bits(four, repmat(one, 4, 1))
      failures{end + 1} = sprintf("%s: an array of four states differs", line);
    end
    read{end + 1} = fields{1};
  end
  cellfun(@(state, id) warning(state, id), states, warnings);
  if ! isempty(setdiff(fieldnames(functions), read))
    failures{end + 1} = "a function without published values";
  end
end

% The numbers of a field, space-separated: decimals, inf, -inf or nan; and
% whether one of them could not be read.
function [values, unread] = published_numbers(text)
  words = strsplit(text, " ");
  values = str2double(words);
  unread = any(isnan(values) & ! strcmpi(words, "nan"));
end
