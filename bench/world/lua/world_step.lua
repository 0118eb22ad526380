-- 10,000 tables, each with a step function that adds to its x; the returned function calls
-- each table's step once per step for 1,000 steps (one benchmark iteration).
local function step(self) self.x = self.x + 1 end
local list = {}
for i = 1, 10000 do list[i] = { x = (i - 1) % 640, y = 0, step = step } end
return function()
  for _ = 1, 1000 do
    for i = 1, #list do
      local inst = list[i]
      inst.step(inst)
    end
  end
end
