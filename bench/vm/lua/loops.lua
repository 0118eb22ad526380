local s = 0
local i = 0
while i < 1000000 do
  s = s + i % 3
  i = i + 1
end
i = 0
repeat
  s = s + i % 5
  i = i + 1
until i >= 1000000
for _ = 1, 1000000 do s = s + 1 end
print(string.format("%d", s))
