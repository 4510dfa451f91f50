local N, ROUNDS = 1000000, 2
local count = 0
for _ = 1, ROUNDS do
  local flags = {}
  count = 0
  for i = 2, N - 1 do
    if not flags[i] then
      count = count + 1
      for j = i + i, N - 1, i do flags[j] = true end
    end
  end
end
print(count)
