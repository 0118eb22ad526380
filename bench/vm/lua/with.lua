local movers = {}
for i = 1, 300 do movers[i] = { x = i - 1, y = 0 } end
for k = 1, #movers do movers[k].x = 0 end
local n = 0
for _ = 1, 2000 do
  for k = 1, #movers do
    local m = movers[k]
    m.x = m.x + 1
    n = n + 1
  end
end
for k = 1, #movers do n = n + movers[k].x end
print(string.format("%d", n))
