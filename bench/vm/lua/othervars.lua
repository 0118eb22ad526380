local me = { x = 0, hp = 0 }
local target = { x = 0, hp = 0 }
for _ = 1, 500000 do
  target.x = target.x + 1
  target.hp = target.hp + target.x % 5
end
local function body(self, other)
  for _ = 1, 500000 do
    other.x = other.x + 1
    other.hp = other.hp + other.x % 5
  end
end
body(target, me)
print(string.format("%d", target.hp + me.hp))
