-- A counted loop of 10 M rounds that adds into a local, as BM_CountedLoop.
local function loop(n)
  local sum, i = 0, n
  while i ~= 0 do
    sum = sum + i
    i = i - 1
  end
  return sum
end
local best = math.huge
for _ = 1, 5 do
  local t = os.clock()
  assert(loop(10000000) == 50000005000000)
  best = math.min(best, os.clock() - t)
end
print(string.format("loop %.2f", best * 1000))
