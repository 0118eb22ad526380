gx = 0
gy = 0
gz = 0
for i = 0, 4999999 do
  gx = gx + 1
  gy = gy + gx % 3
  gz = gz + 2
end
print(string.format("%d", gy + gz))
