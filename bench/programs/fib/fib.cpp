// fib(32) by plain recursion.
#include <cstdio>

static int fib(int n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

int main(int argc, char**) {
    // The argument count keeps the compiler from computing the result ahead.
    std::printf("%d\n", fib(31 + argc));
    return 0;
}
