local self = {x = 0, hp = 0}
for i = 0, 4999999 do
  self.x = self.x + 1
  self.hp = self.hp + self.x % 5
end
print(string.format("%d", self.hp))
