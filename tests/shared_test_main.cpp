// The main of a test executable shared by the test files of one area: the first argument names
// the test file whose cases run (tests/CMakeLists.txt gives each file its own CTest test).
#include "guarded_test_main.h"

int main(int argc, char *argv[])
{
    return testsupport::runRegisteredTest(argc, argv);
}
