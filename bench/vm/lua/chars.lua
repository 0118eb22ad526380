local sub, byte = string.sub, string.byte
local t = "the quick brown fox jumps over the lazy dog"
local n = 0
for i = 0, 499999 do
  local k = i % 43 + 1
  local c = sub(t, k, k)
  if c == "o" then n = n + 1 end
  if c < "m" then n = n + 2 end
  n = n + byte(c)
end
local w = ""
for i = 0, 19999 do
  local k = i % 43 + 1
  w = sub(t, k, k) .. w
  if #w > 40 then w = "" end
end
print(string.format("%d %d", n, #w))
