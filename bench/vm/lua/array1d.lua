local a = {}
for r = 0, 19 do
  for i = 1, 30000 do a[i] = i - 1 + r end
end
local s = 0
for _ = 1, 40 do
  for i = 1, 30000 do s = s + a[i] end
end
print(string.format("%d", s))
