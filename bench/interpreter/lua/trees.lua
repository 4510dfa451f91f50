-- Builds a complete binary tree of depth 16 and counts its nodes, as BM_BinaryTrees.
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return { bottomUp(depth), bottomUp(depth) }
end
local function check(tree)
  if tree[1] then return 1 + check(tree[1]) + check(tree[2]) end
  return 1
end
local best = math.huge
for _ = 1, 5 do
  local t = os.clock()
  assert(check(bottomUp(16)) == 131071)
  best = math.min(best, os.clock() - t)
end
print(string.format("trees %.2f", best * 1000))
