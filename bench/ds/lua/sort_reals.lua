-- A sort of one million reals (the same generator as the C++ side); the table is filled by the
-- second function, outside the timing.
local N = 1000000
local t
local function fill()
  t = {}
  local x = 12345
  for i = 1, N do
    x = (x * 1664525 + 1013904223) % 4294967296
    t[i] = x / 4294967296.0
  end
end
return function() table.sort(t) return t[1] end, fill
