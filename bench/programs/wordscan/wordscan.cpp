// Word count over 5000000 bytes of generated text (see index.mcbs).
#include <cstdio>
#include <vector>

int main(int argc, char**) {
    // The argument count keeps the compiler from computing the result ahead.
    const int m = 4999999 + argc;
    std::vector<unsigned char> text(m);
    int seed = 1;
    for (int i = 0; i < m; ++i) {
        seed = (seed * 75 + 74) % 65537;
        const int c = seed % 32;
        text[i] = c < 6 ? 32 : 97 + c % 26;
    }
    int words = 0, len = 0, longest = 0, hash = 0;
    for (int i = 0; i < m; ++i) {
        const int c = text[i];
        if (c == 32) {
            if (len > 0) {
                ++words;
                if (len > longest) longest = len;
            }
            len = 0;
        } else {
            ++len;
            hash = (hash * 31 + c) % 1000003;
        }
    }
    if (len > 0) {
        ++words;
        if (len > longest) longest = len;
    }
    std::printf("%d\n%d\n%d\n", words, longest, hash);
    return 0;
}
