local sqrt, sin, floor = math.sqrt, math.sin, math.floor
local function point_distance(x1, y1, x2, y2)
  local dx, dy = x2 - x1, y2 - y1
  return sqrt(dx * dx + dy * dy)
end
local s = 0.0
for i = 0, 999999 do
  local x = i * 0.001
  s = s + sqrt(x) + sin(x) + point_distance(0, 0, x, 1)
end
print(string.format("%d", floor(s)))
