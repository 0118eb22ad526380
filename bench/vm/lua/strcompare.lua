local names = {"alpha", "beta", "gamma", "delta"}
local s = 0
for i = 0, 2999999 do
  local n = names[i % 4 + 1]
  if n == "alpha" then s = s + 1
  elseif n == "beta" then s = s + 2
  elseif n == "gamma" then s = s + 3
  else s = s + 4 end
end
print(string.format("%d", s))
