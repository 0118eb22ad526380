local a = {}
for i = 0, 39 do
  local row = {}
  for j = 1, 25000 do row[j] = i + j - 1 end
  a[i + 1] = row
end
local s = 0
for i = 1, 40 do
  local row = a[i]
  for j = 1, 25000 do s = s + row[j] end
end
print(string.format("%d", s))
