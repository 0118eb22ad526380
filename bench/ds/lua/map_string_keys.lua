-- One million string-key inserts and lookups in a table; prints milliseconds.
local N = 1000000
local best = math.huge
for _ = 1, 3 do
  local t0 = os.clock()
  local t = {}
  for i = 0, N - 1 do t["k" .. i] = i end
  local sum = 0
  for i = 0, N - 1 do sum = sum + t["k" .. i] end
  local ms = (os.clock() - t0) * 1000
  if ms < best then best = ms end
end
print(best)
