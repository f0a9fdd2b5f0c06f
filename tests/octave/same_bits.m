% SAME_BITS  Whether a and b are doubles of one size with the same bits,
% NaN's payload and the sign of zero included.
function same = same_bits(a, b)
  same = isequal(size(a), size(b)) && strcmp(class(a), "double") && ...
         isequal(cellstr(num2hex(a(:))), cellstr(num2hex(b(:))));
end
