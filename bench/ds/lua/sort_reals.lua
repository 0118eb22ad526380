-- A sort of one million reals (the same generator as the C++ side); prints milliseconds.
local N = 1000000
local best = math.huge
for _ = 1, 3 do
  local t = {}
  local x = 12345
  for i = 1, N do
    x = (x * 1664525 + 1013904223) % 4294967296
    t[i] = x / 4294967296.0
  end
  local t0 = os.clock()
  table.sort(t)
  local ms = (os.clock() - t0) * 1000
  if ms < best then best = ms end
end
print(best)
