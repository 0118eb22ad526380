local function a0() return 1 end
local function a1(a) return a end
local function a2(a, b) return a + b end
local function a3(a, b, c) return a + b - c end
local function a4(a, b, c, d) return a + b - c + d end
local scripts = { a0, a1, a2, a3, a4 }
local s = 0
for i = 0, 299999 do
  s = s + a0() + a1(i) + a2(i, 1) + a3(i, 1, 2) + a4(i, 1, 2, 3) + scripts[3](i, 2)
end
print(string.format("%d", s))
