-- Counts the primes below 1000000 with a sieve over an array of flags, as
-- BM_Sieve (whose word block comes zeroed: the flags are set to 0 first here).
local measure = dofile((arg[0]:match("^(.*[/\\])") or "") .. "measure.lua")
local function sieve(n)
  local flags = {}
  for i = 0, n - 1 do flags[i] = 0 end
  local count = 0
  for i = 2, n - 1 do
    if flags[i] == 0 then
      count = count + 1
      for j = i + i, n - 1, i do flags[j] = 1 end
    end
  end
  return count
end
measure("sieve", function() return sieve(1000000) == 78498 end)
