local function bottomUp(depth)
  if depth > 0 then
    depth = depth - 1
    return { bottomUp(depth), bottomUp(depth) }
  end
  return {}
end

local function itemCheck(tree)
  if tree[1] then return 1 + itemCheck(tree[1]) + itemCheck(tree[2]) end
  return 1
end

local minDepth, maxDepth = 4, 16
print(itemCheck(bottomUp(maxDepth + 1)))
local longLived = bottomUp(maxDepth)
for depth = minDepth, maxDepth, 2 do
  local iterations = math.floor(2 ^ (maxDepth - depth + minDepth))
  local check = 0
  for _ = 1, iterations do check = check + itemCheck(bottomUp(depth)) end
  print(iterations)
  print(depth)
  print(check)
end
print(itemCheck(longLived))
