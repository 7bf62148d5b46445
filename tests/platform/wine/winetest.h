/*
 * Gathers the test cases into one list before main starts, then runs them in turn and counts
 * failed checks. WINE_TEST creates a Registrar that adds the case, and runAll passes a case if the
 * shared failure count did not move while it ran. The exit code is 0 only when no check failed.
 */
#pragma once

// A few lines of test harness for the plain C++ executables that run under Wine: each
// WINE_TEST registers a case, WINE_CHECK records a failed condition without stopping it.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace winetest {

struct Case
{
    const char *name;
    std::function<void()> body;
};

// The list is a static inside the function, so it is built on first use and is ready for a
// Registrar whatever order static objects are initialised in.
inline std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

inline int &failures()
{
    static int count = 0;
    return count;
}

struct Registrar
{
    Registrar(const char *name, std::function<void()> body)
    {
        cases().push_back({name, std::move(body)});
    }
};

inline void fail(const char *file, int line, const char *condition)
{
    ++failures();
    std::printf("FAIL %s:%d: %s\n", file, line, condition);
}

inline int runAll()
{
    for (const Case &test : cases()) {
        // The count is never reset, so a case is judged by the change: from 2 to 3 is FAIL, from 3
        // to 3 is PASS.
        const int before = failures();
        test.body();
        std::printf("%s %s\n", failures() == before ? "PASS" : "FAIL", test.name);
    }
    std::printf("%zu cases, %d failed checks\n", cases().size(), failures());
    std::fflush(stdout);
    return failures() == 0 ? 0 : 1;
}

} // namespace winetest

// Declares the function first because the Registrar needs its address, and ends on the function's
// head so that the braces after the macro become its body.
#define WINE_TEST(name)                                                                            \
    static void name();                                                                            \
    static const winetest::Registrar name##Registrar(#name, &name);                                \
    static void name()

// The do/while makes this one statement, so it fits an if without braces. A comma outside
// parentheses would split the condition into two macro arguments.
#define WINE_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            winetest::fail(__FILE__, __LINE__, #condition);                                        \
    } while (false)

// A program that takes arguments of its own writes its own main and calls runAll from there.
#define WINE_TEST_MAIN()                                                                           \
    int main()                                                                                     \
    {                                                                                              \
        return winetest::runAll();                                                                 \
    }
