local s = 0
local i = 0
while i < 1000 do
  local j = 0
  while j < 10000 do
    s = s + j
    j = j + 1
  end
  i = i + 1
end
print(string.format("%d", s))
