-- 10,000 tables, each with a step function that adds to its x, called once per step for 1,000
-- steps. Prints the CPU milliseconds of one run (the average of three).
local function step(self) self.x = self.x + 1 end
local function run()
  local list = {}
  for i = 1, 10000 do list[i] = { x = (i - 1) % 640, y = 0, step = step } end
  for s = 1, 1000 do
    for i = 1, #list do
      local inst = list[i]
      inst.step(inst)
    end
  end
  return list
end
local start = os.clock()
for r = 1, 3 do run() end
print(string.format("%.1f", (os.clock() - start) * 1000 / 3))
