-- Runs `run` 5 times and prints "<name> <best CPU milliseconds>"; `run` must
-- return true when its result is right.
return function(name, run)
  local best = math.huge
  for _ = 1, 5 do
    local t = os.clock()
    assert(run())
    best = math.min(best, os.clock() - t)
  end
  print(string.format("%s %.2f", name, best * 1000))
end
