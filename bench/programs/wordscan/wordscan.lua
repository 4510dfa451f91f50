-- Word count over 5000000 bytes of generated text (see index.mcbs); prints
-- the number of words, the longest word's length and a hash of the letters.
local m = 5000000
local text = {}
local seed = 1
for i = 0, m - 1 do
  seed = (seed * 75 + 74) % 65537
  local c = seed % 32
  if c < 6 then c = 32 else c = 97 + c % 26 end
  text[i] = c
end
local words, len, longest, hash = 0, 0, 0, 0
for i = 0, m - 1 do
  local c = text[i]
  if c == 32 then
    if len > 0 then
      words = words + 1
      if len > longest then longest = len end
    end
    len = 0
  else
    len = len + 1
    hash = (hash * 31 + c) % 1000003
  end
end
if len > 0 then
  words = words + 1
  if len > longest then longest = len end
end
print(words)
print(longest)
print(hash)
