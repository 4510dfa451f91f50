-- The string benchmark's work in Lua: a string built from n appends of
-- "abc," (through a buffer, as Lua builds long strings), the occurrences of
-- "c," counted, and every one replaced by "xyz;".
-- Usage: strings.lua N [REPETITIONS]; prints the best time of the
-- repetitions, the count and the new length.
local n = tonumber(arg[1]) or 200000
local repetitions = tonumber(arg[2]) or 5

local function work(n)
  local parts = {}
  for i = 1, n do
    parts[i] = "abc,"
  end
  local s = table.concat(parts)
  local count, at = 0, 1
  while true do
    local i = string.find(s, "c,", at, true)
    if not i then break end
    count = count + 1
    at = i + 2
  end
  local replaced = string.gsub(s, "c,", "xyz;")
  return count, #replaced
end

local best, count, length = math.huge, 0, 0
for _ = 1, repetitions do
  local start = os.clock()
  count, length = work(n)
  local elapsed = os.clock() - start
  if elapsed < best then best = elapsed end
end
print(string.format("seconds %.6f", best))
print("count " .. count)
print("length " .. length)
