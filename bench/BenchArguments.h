#pragma once
// The benchmarks' command lines. A benchmark runs only on arguments it understands; anything else
// (a misspelt option, --help) prints its usage and ends it with a non-zero status, rather than a
// run on a meaningless value whose figures look like results.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace bench {

// True when argv holds at most maxArguments arguments, each one accepted by accept (its position
// from 1 and its text; no accept takes any text). Otherwise prints the usage, the program's name
// followed by usage, on the standard error stream and answers false. Programs with a Qt
// application check what it left of the command line.
inline bool Arguments(int argc, char **argv, const char *usage, int maxArguments = 0,
                      const std::function<bool(int, const char *)> &accept = {})
{
    bool ok = argc - 1 <= maxArguments;
    for (int i = 1; ok && i < argc; ++i)
        ok = !accept || accept(i, argv[i]);
    if (!ok) {
        const char *slash = std::strrchr(argv[0], '/');
        std::fprintf(stderr, "usage: %s%s%s\n", slash ? slash + 1 : argv[0], *usage ? " " : "", usage);
    }
    return ok;
}

// A whole number from 1 to max written in decimal digits alone.
inline bool PositiveNumber(const char *text, long long max, long long &value)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= 1 && value <= max;
}

} // namespace bench
