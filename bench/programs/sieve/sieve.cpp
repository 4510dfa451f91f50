// The sieve of Eratosthenes below 1000000, twice.
#include <cstdio>
#include <vector>

int main() {
    const int n = 1000000;
    int count = 0;
    for (int round = 0; round < 2; ++round) {
        // The flags and count restart each round, so the second round repeats all the work and the
        // printed count, 78498, comes from it.
        std::vector<int> flags(n, 0);
        count = 0;
        for (int i = 2; i < n; ++i) {
            if (flags[i] == 0) {
                ++count;
                for (int j = i + i; j < n; j += i) flags[j] = 1;
            }
        }
    }
    std::printf("%d\n", count);
    return 0;
}
