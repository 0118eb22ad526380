local s = 0
for i = 0, 1999 do
  for j = 0, 9999 do
    s = s + (i * j) % 7 + (i + j) // 3
  end
end
print(string.format("%d", s))
