local l = {}
for i = 0, 299999 do l[#l + 1] = i end
local s = 0
for _ = 1, 3 do
  for i = 1, 300000 do s = s + l[i] end
end
for i = 1, 300000 do l[i] = (i - 1) * 2 end
s = s + l[300000] + #l
print(string.format("%d", s))
