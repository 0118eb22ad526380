-- One million appends and indexed reads in a table; prints milliseconds.
local N = 1000000
local best = math.huge
for _ = 1, 3 do
  local t0 = os.clock()
  local t = {}
  for i = 0, N - 1 do t[#t + 1] = i end
  local sum = 0
  for i = 1, N do sum = sum + t[i] end
  local ms = (os.clock() - t0) * 1000
  if ms < best then best = ms end
end
print(best)
