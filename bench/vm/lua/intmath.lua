local s = 0
for i = 0, 1999 do
  for j = 1, 999 do
    s = s + (i * j) % 7 + i // j + ((i ~ j) & 15) + (((i << 2) >> 1) | 1)
  end
end
print(string.format("%d", s))
