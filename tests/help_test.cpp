// --help and --version of every program, run as the real binaries: what they
// print, that every other argument keeps its meaning, and that the statuses
// the help lists are the ones the manual page lists.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "harness.h"

namespace {

struct Program {
    const char *name;
    const char *path;
};

const Program programs[] = {{"kvlist", KVLIST},
                            {"kvpull", KVPULL},
                            {"tilelist", TILELIST},
                            {"kvshow", KVSHOW},
                            {"kvexport", KVEXPORT}};

// Each line without its line end (CR LF on Windows).
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The numbers of the "  N  meaning" lines under the help's "Exit status:"
std::set<int> help_statuses(const std::string &help)
{
    std::set<int> statuses;
    bool in_block = false;
    std::smatch m;
    for (const std::string &line : lines_of(help)) {
        if (line == "Exit status:")
            in_block = true;
        else if (line.empty())
            in_block = false;
        else if (in_block && std::regex_match(line, m, std::regex("  ([0-9]+)  +[^ ].*")))
            statuses.insert(std::stoi(m[1]));
        else if (in_block)
            ADD_FAILURE() << "not a status line: '" << line << "'";
    }
    return statuses;
}

// The page's EXIT STATUS section as written
std::string exit_status_section(const std::string &program)
{
    std::ifstream page(std::string(MAN_DIR) + "/" + program + ".1");
    std::string section, line;
    bool in_section = false;
    while (std::getline(page, line)) {
        if (line.rfind(".SH", 0) == 0)
            in_section = line == ".SH EXIT STATUS";
        else if (in_section)
            section += line + "\n";
    }
    return section;
}

TEST(HelpAndVersion, VersionIsOneLine)
{
    for (const Program &p : programs) {
        RunResult r = run_program(p.path, {"--version"});
        EXPECT_EQ(r.status, 0) << p.name;
        EXPECT_EQ(r.out, as_printed(std::string(p.name) + " (Korvane tools) " + PROJECT_VERSION + "\n"));
        EXPECT_EQ(r.err, "") << p.name;
    }
}

// The usage line first (the one printed without arguments, taken from that
// run), no banner, both options, the manual page last.
TEST(HelpAndVersion, HelpIsUsageSwitchesStatusesAndPage)
{
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        RunResult bare = run_program(p.path, {});
        ASSERT_EQ(bare.status, 1);
        std::vector<std::string> bare_lines = lines_of(bare.out);
        ASSERT_FALSE(bare_lines.empty());
        std::string usage = bare_lines.back();

        RunResult r = run_program(p.path, {"--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), usage);
        // on Windows the HTML page of the ZIP package, beside the programs
        EXPECT_EQ(lines.back(), windows_host ? "Manual page: manual\\" + std::string(p.name) +
                                                   ".html, in the programs' folder"
                                             : std::string("Manual page: man ") + p.name);
        for (const std::string &banner_line : bare_lines) {
            if (!banner_line.empty() && banner_line != usage) {
                EXPECT_EQ(r.out.find(banner_line), std::string::npos) << "banner in --help";
            }
        }
        EXPECT_NE(r.out.find("\n  --help  "), std::string::npos);
        EXPECT_NE(r.out.find("\n  --version  "), std::string::npos);
    }
}

// Every status the page describes is in the help, and the help names none
// that the page does not mention.
TEST(HelpAndVersion, HelpListsThePagesStatuses)
{
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        std::set<int> in_help = help_statuses(run_program(p.path, {"--help"}).out);
        std::string section = exit_status_section(p.name);
        ASSERT_FALSE(section.empty()) << "no EXIT STATUS section in " << p.name << ".1";
        std::set<int> in_page;
        std::smatch m;
        for (const std::string &line : lines_of(section))
            if (std::regex_match(line, m, std::regex("\\.B ([0-9]+)")))
                in_page.insert(std::stoi(m[1]));
        ASSERT_FALSE(in_page.empty());
        for (int status : in_page)
            EXPECT_TRUE(in_help.count(status)) << "status " << status << " is not in --help";
        for (int status : in_help)
            EXPECT_TRUE(std::regex_search(section,
                                          std::regex("\\b" + std::to_string(status) + "\\b")))
                << "status " << status << " of --help is not on the page";
    }
}

TEST(HelpAndVersion, WriteErrorIsStatus4)
{
    SKIP_ON_WINDOWS("Windows has no /dev/full, a device that refuses every write");
    for (const Program &p : programs)
        for (const char *option : {"--help", "--version"}) {
            RunResult r = run_program(p.path, {option}, "", "/dev/full");
            EXPECT_EQ(r.status, 4) << p.name << " " << option;
            EXPECT_EQ(r.err, std::string(p.name) + ": write error on standard output\n");
        }
}

// Any other spelling, or either option after the first argument, runs the
// program exactly as the same run with a plain name (or no switch) there.
struct SameRun {
    const char *program;
    std::vector<std::string> args, same_as;
};

TEST(HelpAndVersion, OtherwiseArgumentsKeepTheirMeaning)
{
    ScratchDir scratch;
    std::string archive = scratch.write("demo.grp", fixture::read_file(DEMO_GRP));
    std::string tiles = scratch.write("t.art", fixture::tile_file({fixture::tile(2, 3)}));
    // a file named --help is still reachable as ./--help
    scratch.write("--help", fixture::read_file(DEMO_GRP));
    // names ignore letter case on Windows: there --HELP is that file too
    const std::string other_case = windows_host ? "./--help" : "missing";
    const SameRun cases[] = {
        {KVLIST, {"--HELP"}, {other_case}},
        {KVLIST, {"-help"}, {"missing"}},
        {KVLIST, {"--version=1"}, {"missing"}},
        {KVLIST, {"--versio"}, {"missing"}},
        {KVLIST, {"-h"}, {"missing"}},
        {KVLIST, {archive, "--help"}, {archive}},
        {KVLIST, {"./--help"}, {archive}},
        {KVPULL, {"--Help", "README.TXT"}, {other_case, "README.TXT"}},
        {KVPULL, {archive, "--version"}, {archive, "NO-SUCH-ITEM"}},
        {TILELIST, {"--HELP"}, {other_case}},
        {TILELIST, {tiles, "--version"}, {tiles}},
        {KVSHOW, {"--HELP"}, {}},
        {KVSHOW, {"-g", "--help"}, {"-g"}},
        {KVSHOW, {"-V"}, {}},
        // kvexport's own options: any other spelling is an unknown one
        {KVEXPORT, {"--HELP", archive}, {"-x", archive}},
        {KVEXPORT, {archive, "--version"}, {archive, "-x"}},
        {KVEXPORT, {"--", "--help", scratch.dir()}, {"./--help", scratch.dir()}},
    };
    for (const SameRun &c : cases) {
        std::string what = std::string(c.program) + " " + c.args[0];
        RunResult r = run_program(c.program, c.args, scratch.dir());
        RunResult expected = run_program(c.program, c.same_as, scratch.dir());
        EXPECT_EQ(r.status, expected.status) << what;
        EXPECT_EQ(r.out, expected.out) << what;
        EXPECT_EQ(r.err, expected.err) << what;
        EXPECT_EQ(r.out.find("Manual page"), std::string::npos) << what;
        EXPECT_EQ(r.out.find("(Korvane tools)"), std::string::npos) << what;
    }
    // and a file of that name does not turn --help into a file name
    RunResult r = run_program(KVLIST, {"--help"}, scratch.dir());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("file signature"), std::string::npos);
}

}  // namespace
