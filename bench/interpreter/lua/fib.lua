-- Recursive fib(27), as BM_RecursiveFib.
local measure = dofile((arg[0]:match("^(.*[/\\])") or "") .. "measure.lua")
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
measure("fib", function() return fib(27) == 196418 end)
