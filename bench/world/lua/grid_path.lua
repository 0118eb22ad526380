-- A breadth-first route across a 256 x 256 grid of cells with walls every 8 columns, each open
-- at one end in turn (the grid of BM_GridPath), from the top left cell to the top right one:
-- the wave over the free cells, the trace-back, and the cleaning of the grid. The returned
-- function runs one search and gives the number of route points.
local W, H = 256, 256
local cells = {}
for h = 0, W - 1 do
  for v = 0, H - 1 do
    local wall = h >= 4 and (h - 4) % 8 == 0 and ((h // 8) % 2 == 0 and v ~= 255 or (h // 8) % 2 == 1 and v ~= 0)
    cells[h * H + v] = wall and -1 or 0
  end
end
local function search(sh, sv, gh, gv)
  local queue, head = { sh * H + sv }, 1
  cells[sh * H + sv] = 1
  local goal = gh * H + gv
  local reached = false
  while head <= #queue do
    local at = queue[head]
    head = head + 1
    if at == goal then reached = true break end
    local h, v = at // H, at % H
    local d = cells[at] + 1
    if h > 0 and cells[at - H] == 0 then cells[at - H] = d; queue[#queue + 1] = at - H end
    if h < W - 1 and cells[at + H] == 0 then cells[at + H] = d; queue[#queue + 1] = at + H end
    if v > 0 and cells[at - 1] == 0 then cells[at - 1] = d; queue[#queue + 1] = at - 1 end
    if v < H - 1 and cells[at + 1] == 0 then cells[at + 1] = d; queue[#queue + 1] = at + 1 end
  end
  local points = {}
  if reached then
    local at = goal
    points[1] = { gh * 16 + 8, gv * 16 + 8 }
    while at ~= sh * H + sv do
      local h, v = at // H, at % H
      local want = cells[at] - 1
      if h > 0 and cells[at - H] == want then at = at - H
      elseif h < W - 1 and cells[at + H] == want then at = at + H
      elseif v > 0 and cells[at - 1] == want then at = at - 1
      else at = at + 1 end
      points[#points + 1] = { (at // H) * 16 + 8, (at % H) * 16 + 8 }
    end
  end
  for k = 0, W * H - 1 do if cells[k] > 0 then cells[k] = 0 end end
  return #points
end
return function() return search(0, 0, 255, 0) end
