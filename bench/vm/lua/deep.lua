local function depth(n)
  if n == 0 then return 0 end
  return depth(n - 1) + 1
end
local s = 0
for _ = 1, 500 do s = s + depth(2000) end
print(string.format("%d", s))
