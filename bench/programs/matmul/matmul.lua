-- Matrix multiply of two 200 x 200 integer matrices held row by row in flat
-- arrays; prints the sum of the product's elements and its trace.
local n = 200
local a, b, c = {}, {}, {}
for i = 0, n - 1 do
  for j = 0, n - 1 do
    a[i * n + j] = (i + j) % 7 - 2
    b[i * n + j] = (i * j) % 5 - 1
  end
end
for i = 0, n - 1 do
  for j = 0, n - 1 do
    local sum = 0
    for k = 0, n - 1 do
      sum = sum + a[i * n + k] * b[k * n + j]
    end
    c[i * n + j] = sum
  end
end
local sum, trace = 0, 0
for i = 0, n * n - 1 do sum = sum + c[i] end
for i = 0, n - 1 do trace = trace + c[i * n + i] end
print(sum)
print(trace)
