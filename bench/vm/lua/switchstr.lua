local names = { "idle", "walk", "run", "jump", "fall", "hurt" }
local s = 0
for i = 0, 999999 do
  local k = names[i % 6 + 1]
  if k == "idle" then s = s + 1
  elseif k == "walk" then s = s + 2
  elseif k == "run" then s = s + 3
  elseif k == "jump" then s = s + 4
  elseif k == "fall" then s = s + 5
  else s = s + 6 end
end
print(string.format("%d", s))
