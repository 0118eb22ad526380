-- A method on a table, as a game object's code works on its own fields.
local self = { x = 0, hp = 0 }
local function run(self)
  self.x = 0
  self.hp = 0
  for _ = 1, 1000000 do
    self.x = self.x + 1
    self.hp = self.hp + self.x % 5
  end
end
run(self)
print(string.format("%d", self.hp))
