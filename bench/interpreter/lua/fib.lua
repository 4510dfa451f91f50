-- Recursive fib(27), as BM_RecursiveFib. Prints the best of 5 runs in ms (CPU time).
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local best = math.huge
for _ = 1, 5 do
  local t = os.clock()
  assert(fib(27) == 196418)
  best = math.min(best, os.clock() - t)
end
print(string.format("fib %.2f", best * 1000))
