local s = 0
for _ = 0, 999 do
  for j = 0, 9999 do s = s + j end
end
print(string.format("%d", s))
