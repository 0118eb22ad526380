local function add2(a, b)
  return a + b
end
local s = 0
for _ = 1, 1000000 do s = add2(s, 1) end
print(string.format("%d", s))
