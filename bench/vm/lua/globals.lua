count = 0
total = 0
for _ = 1, 1000000 do
  count = count + 1
  total = total + count % 3
end
print(string.format("%d", total))
