-- Builds a complete binary tree of depth 16 and counts its nodes, as BM_BinaryTrees.
local measure = dofile((arg[0]:match("^(.*[/\\])") or "") .. "measure.lua")
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return { bottomUp(depth), bottomUp(depth) }
end
local function check(tree)
  if tree[1] then return 1 + check(tree[1]) + check(tree[2]) end
  return 1
end
measure("trees", function() return check(bottomUp(16)) == 131071 end)
