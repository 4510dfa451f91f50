-- Counts the primes below 1000000 with a sieve over an array of flags, as
-- BM_Sieve (whose word block comes zeroed: the flags are set to 0 first here).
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
local best = math.huge
for _ = 1, 5 do
  local t = os.clock()
  assert(sieve(1000000) == 78498)
  best = math.min(best, os.clock() - t)
end
print(string.format("sieve %.2f", best * 1000))
