// The host layer's way out on Windows: what a registered restore routine is
// promised. Each case runs in a child process (a death test).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "host.h"

namespace {

// Where the routines leave their mark. A death test's child runs the test
// from its start again, so the name is the same in both: the test's own,
// in the temporary directory (inside the build tree's Wine prefix).
std::string marks_path;

void start_marks()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    marks_path = (std::filesystem::temp_directory_path() / ("kv_wayout_" + std::string(test->name())))
                     .string();
    remove(marks_path.c_str());
}

std::string marks()
{
    std::string m = as_string(fixture::read_file(marks_path));
    remove(marks_path.c_str());
    return m;
}

void mark(const char *what)
{
    FILE *f = fopen(marks_path.c_str(), "ab");
    if (f != nullptr) {
        fputs(what, f);
        fclose(f);
    }
}

void first_restore()
{
    mark("1");
}

void second_restore()
{
    mark("2");
}

TEST(WayOut, ANormalExitRunsTheRoutinesLatestFirst)
{
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            quit_register(first_restore);  // twice is once
            exit(7);
        },
        testing::ExitedWithCode(7), "");
    EXPECT_EQ(marks(), "21");
}

TEST(WayOut, AnUnregisteredRoutineIsNotRun)
{
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            quit_unregister(first_restore);
            exit(3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(marks(), "2");
}

// Ctrl-C reaches the processes of a console; a test run without one (Wine
// started from a script, or a service) cannot send it.
TEST(WayOut, CtrlCRunsTheRoutinesAndEndsWith130)
{
    if (GetConsoleWindow() == NULL)
        GTEST_SKIP() << "no console to send Ctrl-C through";
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            Sleep(10000);
        },
        testing::ExitedWithCode(130), "");
    EXPECT_EQ(marks(), "21");
}

TEST(BaseName, LastPartOfAPathWithEitherSeparatorOrADrive)
{
    EXPECT_STREQ(base_name("C:\\games\\demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("C:/games\\sub/demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("D:demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("dir\\"), "");
}

}  // namespace
