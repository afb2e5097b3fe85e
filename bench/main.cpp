// Benchmarks of the engine against the command-line tools that do the same work. See bench/README.md.
#include <cstdio>

int main()
{
    std::puts("morphlane_bench: no benchmark registered");
    return 0;
}
