-- One million string-key inserts and lookups in a table (one benchmark iteration).
local N = 1000000
return function()
  local t = {}
  for i = 0, N - 1 do t["k" .. i] = i end
  local sum = 0
  for i = 0, N - 1 do sum = sum + t["k" .. i] end
  return sum
end
