// Both programs with an item selection that lists an item without events:
// the item counts as an (empty) train wherever the selection lists it, so
// the number of trains, and every result that follows from it without
// drawing at random, is the same for the selection in any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

// c of the selection has no events.
const char kTrains[] = "a 1.0\na 1.001\na 2.0\nb 1.0005\nb 2.0005\nb 3\n";

struct Order {
  const char* names;  // the selection file
  const char* isets;  // velspar's closed item sets: their item order follows the numbering
};

const Order kOrders[] = {
    {"a\nb\nc\n", "b a (2)\n"}, {"a\nc\nb\n", "b a (2)\n"}, {"b\na\nc\n", "a b (2)\n"},
    {"b\nc\na\n", "a b (2)\n"}, {"c\na\nb\n", "a b (2)\n"}, {"c\nb\na\n", "b a (2)\n"},
};

const std::string kRead = "reading ab.txt ... [3 train(s), 6 event(s)] done [0.00s].\n";
const std::string kSorted = "sorting events in trains ... [3 train(s), 6 event(s)] done [0.00s].\n";

// A directory with the trains and the selection in the given order.
std::string input_dir(const Order& o) {
  const std::string dir = scratch_dir();
  write_text(dir + "/ab.txt", kTrains);
  write_text(dir + "/sel.txt", o.names);
  return dir;
}

TEST(SelectionSlots, VsppspEstimatesFromEveryItemOfTheSelectionInAnyOrder) {
  // Three trains: windows of a and b anchored three times, the simple model
  // spreads them over the three pairs of three trains.
  const std::string spectrum = "1 1 0.812\n1 2 0.812\n1 3 0.541\n2 1 1.104\n2 2 0.552\n2 3 0.184\n";
  for (const Order& o : kOrders) {
    const std::string dir = input_dir(o);
    const std::vector<std::string> args = {"-m1", "-s1", "-w0.01", "-S1", "-Rsel.txt", "ab.txt"};
    std::vector<std::string> simple = args;
    simple.insert(simple.begin(), "-e0");
    simple.push_back("out.txt");
    const ProgramRun run = run_program(VSPPSP_BIN, simple, "", dir);
    const std::string err = untimed(run.err);
    EXPECT_EQ(run.status, 0) << o.names;
    EXPECT_NE(err.find(kRead + kSorted), std::string::npos) << o.names << err;
    EXPECT_EQ(read_file(dir + "/out.txt"), spectrum) << o.names;

    // With dispersion 2 the empty train c would get a negative probability.
    std::vector<std::string> refused = args;
    refused.insert(refused.begin(), "-e2");
    refused.push_back("refused.txt");
    const ProgramRun no = run_program(VSPPSP_BIN, refused, "", dir);
    EXPECT_EQ(no.status, 35) << o.names;
    EXPECT_NE(no.err.find("invalid dispersion factor 2"), std::string::npos) << o.names << no.err;
  }
}

TEST(SelectionSlots, VelsparCountsEveryItemOfTheSelectionAndMinesTheSamePatterns) {
  for (const Order& o : kOrders) {
    const std::string dir = input_dir(o);
    const struct {
      std::vector<std::string> args;
      std::string patterns;
    } runs[] = {
        {{"-s1", "-w0.01", "-Rsel.txt", "ab.txt", "-"}, o.isets},
        {{"-s1", "-w0.01", "-Ts", "-Rsel.txt", "ab.txt", "-"}, "a b a (1)\na b (2)\n"},
    };
    for (const auto& r : runs) {
      const ProgramRun run = run_program(VELSPAR_BIN, r.args, "", dir);
      const std::string err = untimed(run.err);
      EXPECT_EQ(run.status, 0) << o.names << joined(r.args);
      EXPECT_NE(err.find(kRead + kSorted), std::string::npos) << o.names << err;
      EXPECT_EQ(run.out, r.patterns) << o.names << joined(r.args);
    }
  }
}

}  // namespace
