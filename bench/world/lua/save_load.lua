-- 10,000 tables of 8 numeric fields packed with string.pack (each field as its name and its
-- value) into one string, then read back into 10,000 new tables. The returned function does one
-- pack and read and gives the packed size in bytes.
local names = { "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7" }
local list = {}
for i = 1, 10000 do
  local t = {}
  for k = 1, 8 do t[names[k]] = i * 8 + k + 0.5 end
  list[i] = t
end
local pack, unpack = string.pack, string.unpack
return function()
  local parts = {}
  for i = 1, #list do
    local t = list[i]
    local fields = {}
    for k = 1, 8 do
      local name = names[k]
      fields[k] = pack("<zd", name, t[name])
    end
    parts[i] = pack("<i4", 8) .. table.concat(fields)
  end
  local saved = table.concat(parts)
  local loaded, pos = {}, 1
  for i = 1, #list do
    local n
    n, pos = unpack("<i4", saved, pos)
    local t = {}
    for _ = 1, n do
      local name, value
      name, value, pos = unpack("<zd", saved, pos)
      t[name] = value
    end
    loaded[i] = t
  end
  return #saved
end
