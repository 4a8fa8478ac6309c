// A significance run: the decision border that vsppsp prints for surrogate
// data, handed to velspar -F, keeps exactly the patterns above it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "pattern_lines.h"

namespace {

// One pattern line "item item ... (supp)".
struct Pattern {
  std::string line;
  int size = 0, supp = 0;
};

std::vector<Pattern> patterns_of(const std::string& out) {
  std::vector<Pattern> all;
  for (const std::string& line : split_lines(out)) {
    const PatternLine p = parse_pattern_line(line);
    all.push_back({line, int(p.items.size()), p.supp});
  }
  return all;
}

std::vector<int> border_of(const std::string& text) {
  std::vector<int> b;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, ':');) b.push_back(std::stoi(entry));
  return b;
}

TEST(Significance, TheBorderKeepsExactlyThePatternsAboveIt) {
  // Twelve units, four of which fire together ten times in 30 s.
  const std::string data = "vsppsp_assembly.txt";
  for (const char* target : {"-tc", "-ts"}) {
    auto psp = run_program(
        VSPPSP_BIN, {target, "-gd", "-c100", "-S3", "-Z4", "-D", data, scratch_dir() + "/psp.txt"});
    ASSERT_EQ(psp.status, 0) << psp.err;
    ASSERT_EQ(psp.out.back(), '\n');
    const std::string line = psp.out.substr(0, psp.out.size() - 1);
    const std::vector<int> border = border_of(line);
    ASSERT_GE(border.size(), 2u) << line;  // sizes 2, 3, ...

    auto all = run_program(VELSPAR_BIN, {target, data, "-"});
    auto kept = run_program(VELSPAR_BIN, {target, "-F" + line, data, "-"});
    ASSERT_EQ(all.status, 0);
    ASSERT_EQ(kept.status, 0);
    // Size zmin + k needs border[k]; larger sizes the minimum support 2.
    std::vector<std::string> expected;
    for (const Pattern& p : patterns_of(all.out)) {
      const size_t k = static_cast<size_t>(p.size - 2);
      if (p.supp >= (k < border.size() ? border[k] : 2)) expected.push_back(p.line);
    }
    std::vector<std::string> got;
    for (const Pattern& p : patterns_of(kept.out)) got.push_back(p.line);
    EXPECT_EQ(got, expected) << target << " -F" << line;
    // The assembly stands out, the chance coincidences do not.
    EXPECT_NE(kept.out.find("u5 u10 u2 u7 (10)"), std::string::npos) << kept.out;
    EXPECT_LT(got.size(), patterns_of(all.out).size());
  }
}

}  // namespace
