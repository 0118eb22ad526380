-- 1,000 movers and 1,000 walls as tables with 16 x 16 boxes; each step moves the movers by their
-- hspeed and tests every mover against every wall, calling the mover's collision function on
-- an overlap (as the player's collision phase does for a pair of objects). The returned function
-- runs 1,000 steps and gives the number of collisions.
local seed = 12345
local function random(n)
  seed = (seed * 1103515245 + 12345) % 4294967296
  return (seed >> 16) % n
end
local function hit(self, other) self.hits = self.hits + 1 end
local walls, movers = {}, {}
for i = 0, 999 do
  local x, y = (i % 32) * 256, (i // 32) * 256
  walls[#walls + 1] = { x = x, y = y, left = x, top = y, right = x + 15, bottom = y + 15 }
end
for i = 1, 1000 do
  local x = random(8192)
  local y = random(8192)
  movers[#movers + 1] = { x = x, y = y, hspeed = 1, hits = 0, collide = hit }
end
return function()
  local total = 0
  for _ = 1, 1000 do
    for i = 1, #movers do
      local m = movers[i]
      m.x = m.x + m.hspeed
      local l = math.floor(m.x + 0.5)
      local t = math.floor(m.y + 0.5)
      m.left, m.top, m.right, m.bottom = l, t, l + 15, t + 15
    end
    for i = 1, #movers do
      local m = movers[i]
      for j = 1, #walls do
        local w = walls[j]
        if w.left < m.right + 1 and w.right + 1 > m.left and w.top < m.bottom + 1 and w.bottom + 1 > m.top then
          m:collide(w)
          total = total + 1
        end
      end
    end
  end
  return total
end
