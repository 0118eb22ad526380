local function add2(a, b)
  return a + b
end
local s = 0
local i = 0
while i < 1000000 do
  s = add2(s, 1)
  i = i + 1
end
print(string.format("%d", s))
