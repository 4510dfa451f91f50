// Matrix multiply of two 200 x 200 integer matrices held row by row.
#include <cstdio>
#include <vector>

int main(int argc, char**) {
    // The argument count keeps the compiler from computing the result ahead.
    const int n = 199 + argc;
    std::vector<int> a(n * n), b(n * n), c(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            a[i * n + j] = (i + j) % 7 - 2;
            b[i * n + j] = (i * j) % 5 - 1;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            int sum = 0;
            for (int k = 0; k < n; ++k) sum += a[i * n + k] * b[k * n + j];
            c[i * n + j] = sum;
        }
    int sum = 0, trace = 0;
    for (int i = 0; i < n * n; ++i) sum += c[i];
    for (int i = 0; i < n; ++i) trace += c[i * n + i];
    std::printf("%d\n%d\n", sum, trace);
    return 0;
}
