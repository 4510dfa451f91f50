-- A counted loop of 10 M rounds that adds into a local, as BM_CountedLoop.
local measure = dofile((arg[0]:match("^(.*[/\\])") or "") .. "measure.lua")
local function loop(n)
  local sum, i = 0, n
  while i ~= 0 do
    sum = sum + i
    i = i - 1
  end
  return sum
end
measure("loop", function() return loop(10000000) == 50000005000000 end)
