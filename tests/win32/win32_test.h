#pragma once

// A few lines of test harness for the Qt-free Windows tests (built by scripts/check_win32.sh with
// MinGW and run under Wine): named checks that count failures, and a main that runs test
// functions and turns an escaped exception into a failure.

#include <exception>
#include <iostream>
#include <string>

namespace win32test {

inline int &failures()
{
    static int count = 0;
    return count;
}

inline void check(bool condition, const std::string &what)
{
    if (!condition) {
        ++failures();
        std::cerr << "FAIL: " << what << '\n';
    }
}

// Runs each test function; exit code 0 when every check passed.
template <typename... Tests>
int run(const char *name, Tests... tests)
{
    const auto runOne = [](auto test) {
        try {
            test();
        } catch (const std::exception &error) {
            check(false, std::string("unexpected exception: ") + error.what());
        }
    };
    (runOne(tests), ...);
    if (failures() != 0) {
        std::cerr << name << ": " << failures() << " check(s) failed\n";
        return 1;
    }
    std::cout << name << ": all checks passed\n";
    return 0;
}

} // namespace win32test
