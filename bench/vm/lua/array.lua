local a = {}
local i = 0
while i < 40 do
  a[i] = {}
  local j = 0
  while j < 25000 do
    a[i][j] = i + j
    j = j + 1
  end
  i = i + 1
end
local s = 0
i = 0
while i < 40 do
  local j = 0
  while j < 25000 do
    s = s + a[i][j]
    j = j + 1
  end
  i = i + 1
end
print(string.format("%d", s))
