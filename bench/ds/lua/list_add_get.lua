-- One million appends and indexed reads in a table (one benchmark iteration).
local N = 1000000
return function()
  local t = {}
  for i = 0, N - 1 do t[#t + 1] = i end
  local sum = 0
  for i = 1, N do sum = sum + t[i] end
  return sum
end
