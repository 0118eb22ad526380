local m = {}
for i = 0, 99999 do m["k" .. i] = i end
local s = 0
for _ = 1, 3 do
  for i = 0, 99999 do s = s + m["k" .. i] end
end
print(string.format("%d", s))
