// The pattern-spectrum program's command line seen from outside: usage,
// extra help, and every rejected command line with its message and exit
// status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

// The path the binary is started under, taken from a build macro. The program is expected to name
// itself by exactly this string in its head, its usage line and its error messages, so every
// expected text is built from it. It must stay declared above kHead, whose initializer reads it.
const std::string kBin = VSPPSP_BIN;
// Expected on standard error in front of extra help and error messages. It ends without a line
// break, so each test appends "\n" itself before comparing.
const std::string kHead = kBin +
                          " - generate or estimate a pattern spectrum (Velspar)\n"
                          "version 1.8 (2016.11.21)";

// A raw string: "\n" and "\t" in the default columns are a backslash and a letter, as the program
// prints them, not control characters. The text is compared byte by byte, column spacing and the
// final line break included, so a changed default or a new option has to be entered here too.
const char* const kUsageOptions =
    R"txt(-T#      target pattern type                      (default: i)
         (i: item sets, p: partial permutations (without repetition),
          s: general sequences (with & without repetition))
-t#      target pattern subtype                   (default: s)
         (s/f: frequent, c: closed, m: maximal patterns)
-m#      minimum number of items per item set     (default: 2)
-n#      maximum number of items per item set     (default: no limit)
-w#      width of time window/maximum distance    (default: 0.003)
-s#      minimum support of an item set           (default: 2)
-A#      variant of the algorithm to use          (default: r/f)
-0       list/array for the repository            (default: tree chain)
-1       single prefix tree for the repository    (default: tree chain)
         (only for partial permutations and sequences)
-p       do not sort trains by their length       (default: sort)
-x       do not prune with perfect extensions     (default: prune)
-a#      beginning of event/spike range           (default: -oo)
-z#      end       of event/spike range           (default: +oo)
-g#      surrogate generation method              (default: e)
-c#      number of surrogate data sets            (default: 1000)
-d#      random function type for displacements   (default: r)
-j#      parameter for random function density    (default: 0.005)
         (standard deviation or half base width of rectangle/triangle)
-B#      block size for block permutations        (default: 0.03)
         (only used with option -gb: block permutations)
-e#      probability dispersion factor            (default: 0.5)
-i#      number of item set samples per size      (default: 1000)
-S#      seed for random numbers                  (default: time)
-Z#      number of cpus/processor cores to use    (default: 0)
         (a value <= 0 means all cpus reported as available)
-D       print induced decision border
-l       one train per record (item + events)     (default: id/time pairs)
-y       no item (with -l) or item after time     (default: item first)
-R#      read an item selection from a file       (default: use all items)
-r#      record/transaction separators            (default: "\n")
-f#      field /item        separators            (default: " \t,")
-b#      blank   characters                       (default: " \t\r")
-C#      comment characters                       (default: "#")
-!       print additional option information
infile   file to read trains from                 [required]
outfile  file to write pattern spectrum to        [required]
)txt";

// Compared as a whole, like the usage text. The letters listed are case-sensitive: kRejected
// expects -gE and -dU to fail although e and u are listed.
const char* const kExtraHelp = R"txt(velspar algorithm variants (option -A#, default: -Ar/f)
  b   basic version with linear memory consumption
  f   refined version with event and train filtering
  r   closed/maximal patterns filtered with a repository
      (equivalent to variant 'f' for frequent patterns)
(default is 'f' with options -Tp/s, otherwise it is 'r')
surrogate data generation methods (option -g#, default: -ge)
  e    estimate a pattern spectrum (no surrogates)
  i    identity (keep original data)
  r    event/spike time randomization
  d    event/spike dithering/displacement
  s    train shifting/dithering
  k    sampling from a kernel estimate
  p    dithered item permutation
  b    dithered blocked item permutations
random function types for displacements (option -d#, default: -dr)
  u/r  uniform/rectangular density
  t    symmetric triangular density
  g/n  Gaussian/normal density
)txt";

// An empty command line counts as a request for help and succeeds, whereas options without files,
// such as "-D" alone in kRejected, are an error with status 8.
TEST(VsppspCmdline, NoArgumentPrintsUsage) {
  auto run = run_program(kBin, {});
  EXPECT_EQ(run.status, 0);
  // The usual head is absent from standard error here; program name and version are part of the
  // usage text on standard output.
  EXPECT_EQ(run.err, "");
  // kHead cannot be reused, because "usage: " and the argument summary stand around the program
  // name.
  EXPECT_EQ(run.out, "usage: " + kBin +
                         " [options] infile outfile\n"
                         "generate or estimate a pattern spectrum (Velspar)\n"
                         "version 1.8 (2016.11.21)\n" +
                         kUsageOptions);
}

// Several of these lines would be rejected without -!: "-c0 -w0" has a bad count and a bad width,
// and "-D!q" holds the unknown letter q behind the ! in the same argument. The opposite order, "-q
// -!", is in kRejected and fails with status 6.
TEST(VsppspCmdline, ExtraHelp) {
  // -! ends the run where the scan reaches it: before any check, and before
  // a third file argument or an unknown option that follows it.
  const std::vector<std::vector<std::string>> lines = {
      {"-!"},   {"-c0", "-w0", "-!"}, {"-gx", "-Tq", "-!"}, {"a", "b", "-!", "c"},
      {"-D!q"}, {"-!", "-q"}};
  for (const auto& args : lines) {
    auto run = run_program(kBin, args);
    EXPECT_EQ(run.status, 0) << joined(args);
    // An exact match also shows that no file was touched: "a" and "b" are given as files, yet no
    // line about reading follows the head.
    EXPECT_EQ(run.err, kHead + "\n") << joined(args);
    EXPECT_EQ(run.out, kExtraHelp) << joined(args);
  }
}

// One command line and its expected failure. The row holds only what differs between failures; the
// test adds the head and the program name.
struct Rejected {
  std::vector<std::string> args;
  // The text after "program: ", without a line break. It is a std::string because -g or -d without
  // a letter reports a NUL character between the quotes, where a C string would end.
  std::string message;
  // Tells the kinds of error apart and so pins the order of the checks: "-w0 -s0" must give 12 for
  // the width, not 11 for the support.
  int status;
};

// Every rejected command line, in the order of the checks: errors of the
// scan first (at the place they occur), then a waiting text option, the file
// arguments, width, support, sizes, count, target type and subtype, variant,
// method and density.
const Rejected kRejected[] = {
    {{"-q"}, "unknown option -q", 6},
    {{"-D", "-s3", "-."}, "unknown option -.", 6},
    {{"-q", "-!"}, "unknown option -q", 6},
    {{"-q", "a", "b", "c"}, "unknown option -q", 6},
    {{"-a-inf", "in", "out"}, "unknown option --", 6},  // no number: "-" is the next letter
    {{"a", "b", "c"}, "wrong number of arguments", 8},
    {{"a", "b", "c", "-q"}, "wrong number of arguments", 8},
    {{"-", "-", "-"}, "wrong number of arguments", 8},
    {{"-R"}, "missing option argument", 7},
    {{"in", "out", "-w0", "-C"}, "missing option argument", 7},
    {{"-D"}, "wrong number of arguments", 8},
    {{"in"}, "wrong number of arguments", 8},
    {{"-w0", "in"}, "wrong number of arguments", 8},
    {{"-R", "-!", "in"}, "wrong number of arguments", 8},  // "-!" is the selection file
    {{"-w0", "-s0", "in", "out"}, "invalid window width/maximum distance 0", 12},
    {{"-w-1e-3", "in", "out"}, "invalid window width/maximum distance -0.001", 12},
    {{"-w", "in", "out"}, "invalid window width/maximum distance 0", 12},
    {{"-wnan", "in", "out"}, "invalid window width/maximum distance 0", 12},  // -w, -n, -a, -n
    {{"-winf", "in", "out"}, "wrong number of arguments", 8},  // -w, -i, -n, -f takes "in"
    {{"-w-1e999", "in", "out"}, "invalid window width/maximum distance -1.79769e+308", 12},
    {{"-s0", "-m0", "in", "out"}, "invalid minimum support 0", 11},
    {{"-s", "in", "out"}, "invalid minimum support 0", 11},
    {{"-m-4294967296", "in", "out"}, "invalid item set size -2147483648", 10},  // clamped
    {{"-m", "in", "out"}, "invalid item set size 0", 10},
    {{"-s-5m-2", "in", "out"}, "invalid item set size -2", 10},
    {{"-n0", "-c0", "in", "out"}, "invalid item set size 0", 10},
    {{"-m0", "-n-1", "in", "out"}, "invalid item set size 0", 10},
    {{"-c0", "in", "out"}, "invalid number of surrogates 0", 14},
    {{"-c0", "-gi", "in", "out"}, "invalid number of surrogates 0", 14},
    {{"-c-7", "-Tq", "in", "out"}, "invalid number of surrogates -7", 14},
    {{"-c-9223372036854775809", "in", "out"},
     "invalid number of surrogates -9223372036854775808",
     14},
    {{"-Tq", "-tz", "in", "out"}, "invalid target type 'q'", 9},
    {{"-tz", "-Ax", "in", "out"}, "invalid target type 'z'", 9},
    {{"-Tt", "in", "out"}, "invalid target type 't'", 9},
    {{"-tb", "in", "out"}, "invalid target type 'b'", 9},  // append-only: the miner's only
    {{"-Tp", "-tl", "in", "out"}, "invalid target type 'l'", 9},
    {{"-Ax", "-gx", "in", "out"}, "invalid velspar variant 'x'", 13},
    {{"-Tp", "-Ai", "in", "out"}, "invalid velspar variant 'i'", 13},
    {{"-gx", "-dx", "in", "out"}, "invalid surrogate data generation method 'x'", 27},
    {{"-gE", "in", "out"}, "invalid surrogate data generation method 'E'", 27},
    {{"-g", "in", "out"}, "invalid surrogate data generation method ''", 27},  // no letter
    {{"-Dg", "-dx", "in", "out"}, "invalid surrogate data generation method ''", 27},
    {{"-dx", "in", "out"}, "invalid random function type 'x'", 28},
    {{"-d", "in", "out"}, "invalid random function type ''", 28},
    {{"-gr", "-xd", "in", "out"}, "invalid random function type ''", 28},
    {{"-gi", "-dU", "in", "out"}, "invalid random function type 'U'", 28},
};

// Number parsing is covered along with the order of checks. In "-s-5m-2" the support takes -5,
// which is accepted since only 0 is refused, and m then reads -2 from the same argument, giving
// status 10. "-m-4294967296" must report -2147483648; cut to 32 bits it would read 0.
TEST(VsppspCmdline, RejectedCommandLines) {
  for (const auto& c : kRejected) {
    auto run = run_program(kBin, c.args);
    EXPECT_EQ(run.status, c.status) << joined(c.args);
    // Nothing may stand between head and message, so the command line is refused before any
    // reading starts and "in" need not exist. Both sides are compared over their full length,
    // embedded NUL included.
    EXPECT_EQ(run.err, kHead + "\n" + kBin + ": " + c.message + "\n") << joined(c.args);
    // Even a wrong number of arguments prints no usage text.
    EXPECT_EQ(run.out, "") << joined(c.args);
  }
}

// A range that ends before it starts, given by the options or with one end
// taken from the data (its events lie in [0.1, 0.3]), is refused like one of
// infinite length by every method that draws in it, and by the identity,
// which restricts the data to it like the others: after reading, before
// anything is generated or written.
TEST(VsppspCmdline, ReversedEventRangeIsRefused) {
  struct Case {
    std::vector<std::string> range;
    std::string message;
  } ranges[] = {
      {{"-a2", "-z1"}, "invalid event range [2, 1] (end before start)"},
      {{"-a0.5", "-z-0.5"}, "invalid event range [0.5, -0.5] (end before start)"},
      {{"-a100"}, "invalid event range [100, 1] (end before start)"},  // end from the data
      {{"-z-3"}, "invalid event range [0, -3] (end before start)"},    // start from the data
      // Bounds that six digits would show as equal.
      {{"-a5.0000001", "-z5"}, "invalid event range [5.0000001, 5] (end before start)"},
      {{"-a0.30000000000000004", "-z0.3"},
       "invalid event range [0.30000000000000004, 0.3] (end before start)"},
  };
  const std::string reading =
      "reading read_pairs.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"
      "sorting events in trains ... [2 train(s), 3 event(s)] done [0.00s].\n";
  for (const char* method : {"-gi", "-gr", "-gd", "-gs", "-gk", "-gp", "-gb"}) {
    for (const Case& c : ranges) {
      const std::string out = scratch_dir() + "/psp.txt";
      std::vector<std::string> args = c.range;
      args.insert(args.end(), {method, "-c3", "-D", "read_pairs.txt", out});
      auto run = run_program(kBin, args);
      EXPECT_EQ(run.status, 26) << joined(args);
      EXPECT_EQ(untimed(run.err), kHead + "\n" + reading + "\n" + kBin + ": " + c.message + "\n")
          << joined(args);
      EXPECT_EQ(run.out, "") << joined(args);  // no border either
      EXPECT_NE(access(out.c_str(), F_OK), 0) << joined(args);
    }
  }
  // The identity draws nothing, so a range of infinite length is still one
  // it restricts the data to.
  auto run = run_program(kBin, {"-gi", "-s1", "-a-1e308", "-z1e308", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2 2 2\n2 3 1\n3 2 1\n");
}

// With -gb a block size that cannot move the block end forward over the
// range (its bounds here are 0 and 1, from the data, unless given) is
// refused with its value, after reading and before anything is generated
// or written; the other methods take no block size and ignore it.
TEST(VsppspCmdline, BlockSizeThatCannotBlockIsRefused) {
  const Rejected cases[] = {
      {{"-B0"}, "invalid block size 0 (not positive)", 34},
      {{"-B-1"}, "invalid block size -1 (not positive)", 34},
      {{"-B-1e999"}, "invalid block size -1.7976931348623157e+308 (not positive)", 34},
      {{"-B-0.12345678901"}, "invalid block size -0.12345678901 (not positive)", 34},
      {{"-B1e-300"}, "invalid block size 1e-300 (too small for the event range)", 34},
      {{"-B1.0000001e-300"},
       "invalid block size 1.0000001e-300 (too small for the event range)",
       34},
      // Half the spacing of the doubles at 1 or less moves no block end there.
      {{"-B1.1e-16"}, "invalid block size 1.1e-16 (too small for the event range)", 34},
      // The range's bounds decide, not the times of the events.
      {{"-B1e-8", "-z1e9"}, "invalid block size 1e-08 (too small for the event range)", 34},
      {{"-B1e-8", "-a-1e9"}, "invalid block size 1e-08 (too small for the event range)", 34},
      {{"-B0", "-a2", "-z1"}, "invalid event range [2, 1] (end before start)", 26},
  };
  const std::string reading =
      "reading read_pairs.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"
      "sorting events in trains ... [2 train(s), 3 event(s)] done [0.00s].\n";
  for (const Rejected& c : cases) {
    const std::string out = scratch_dir() + "/psp.txt";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-gb", "-c3", "-Z2", "-D", "read_pairs.txt", out});
    auto run = run_program(kBin, args);
    EXPECT_EQ(run.status, c.status) << joined(args);
    EXPECT_EQ(untimed(run.err), kHead + "\n" + reading + "\n" + kBin + ": " + c.message + "\n")
        << joined(args);
    EXPECT_EQ(run.out, "") << joined(args);  // no border either
    EXPECT_NE(access(out.c_str(), F_OK), 0) << joined(args);
  }
  // Other block sizes still work: without displacement blocks of 50 ms keep
  // every window of trains.txt whole, so its own spectrum stays; one block
  // over all of it (1e300) is the item permutation.
  auto run = run_program(kBin, {"-gb", "-B0.05", "-j0", "-c3", "-s1", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2 2 2\n2 3 1\n3 2 1\n");
  run = run_program(kBin, {"-gb", "-B1e300", "-j0", "-c3", "-s1", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out, "");
  for (const char* method : {"-gi", "-gr", "-gd", "-gs", "-gk", "-gp", "-ge"}) {
    run = run_program(kBin, {method, "-B0", "-c3", "-s1", "trains.txt", "-"});
    EXPECT_EQ(run.status, 0) << method;
  }
}

// The example of the README, seen from the fixtures.
const std::string kExampleTrains = "../../../examples/trains.txt";

// The estimate gives each train the probability (p - 1/n) * e + 1/n, p its
// share of the events. In the example trains (n = 6) the rarest trains b, d
// and f hold 12 of 87 events, so factors up to 1 / (1 - 6 * 12/87) = 5.8
// keep every probability at or above 0; a factor beyond that is refused
// after reading, before anything is estimated or written, naming the first
// of the rarest trains. Only the estimate uses the factor, and a factor of
// 0 or less selects the simple model, which uses no probabilities.
TEST(VsppspCmdline, DispersionFactorThatMakesAProbabilityNegativeIsRefused) {
  struct Case {
    std::vector<std::string> options;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"-e0"}, ""},
      {{"-e-1"}, ""},
      {{"-e0.5"}, ""},
      {{}, ""},  // the default 0.5
      {{"-e1"}, ""},
      {{"-e5.79"}, ""},
      {{"-e5.8"}, ""},  // the limit itself
      {{"-e5.81"}, "invalid dispersion factor 5.81 (train b would get probability -0.000287)"},
      // Not the 5.8 that six digits would show.
      {{"-e5.80000000001"},
       "invalid dispersion factor 5.80000000001 (train b would get probability -2.87e-13)"},
      {{"-e20"}, "invalid dispersion factor 20 (train b would get probability -0.408)"},
      {{"-ge", "-Ts", "-e20"},
       "invalid dispersion factor 20 (train b would get probability -0.408)"},
      {{"-e1e300"}, "invalid dispersion factor 1e+300 (train b would get probability -2.87e+298)"},
      {{"-gi", "-e20"}, ""},
      {{"-gr", "-c2", "-e20"}, ""},
  };
  const std::string reading =
      "reading " + kExampleTrains +
      " ... [6 train(s), 87 event(s)] done [0.00s].\n"
      "sorting events in trains ... [6 train(s), 87 event(s)] done [0.00s].\n";
  for (const Case& c : cases) {
    const std::string dir = scratch_dir();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-S1", "-D", kExampleTrains, dir + "/psp.txt"});
    auto run = run_program(kBin, args);
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << joined(args) << run.err;
      EXPECT_EQ(listing(dir), std::set<std::string>{"psp.txt"}) << joined(args);
      continue;
    }
    EXPECT_EQ(run.status, 35) << joined(args);
    EXPECT_EQ(untimed(run.err), kHead + "\n" + reading + "\n" + kBin + ": " + c.message + "\n")
        << joined(args);
    EXPECT_EQ(run.out, "") << joined(args);  // no border either
    EXPECT_TRUE(listing(dir).empty()) << joined(args);
  }
}

// At the largest factor the data allow, T / (T - n * k_min) with T events
// in all and k_min in the rarest of n trains, the rarest train's probability
// is exactly 0, which the estimate's expression may compute as a residue
// below 0: the factor is still accepted and gives the spectrum of a
// probability of 0, and so is the limit's nearest double where it lies
// above the limit. A factor beyond that, by however little, is refused,
// also where the estimate's expression would leave it at 0 or above.
TEST(VsppspCmdline, DispersionFactorAtTheLimitIsAccepted) {
  const std::string dir = scratch_dir();
  // T = 7, n = 2, k_min = 3: the limit is 7.
  write_text(dir + "/e7.txt", "a 1\na 2\na 3\nb 1.001\nb 2.001\nb 3.001\nb 4\n");
  // T = 19, n = 2, k_min = 8: the limit is 19/3, between two doubles.
  std::string text;
  for (int i = 1; i <= 8; ++i) text += "a " + std::to_string(i) + "\n";
  for (int i = 1; i <= 11; ++i) text += "b " + std::to_string(i) + ".001\n";
  write_text(dir + "/e19.txt", text);
  // T = 72, n = 2, k_min = 31: the limit is 7.2, whose nearest double lies
  // above it.
  text.clear();
  for (int i = 1; i <= 31; ++i) text += "a " + std::to_string(i) + "\n";
  for (int i = 1; i <= 41; ++i) text += "b " + std::to_string(i) + ".001\n";
  write_text(dir + "/e72.txt", text);
  struct Case {
    std::string file, factor;
    std::string result;  // the spectrum (empty: that of -e7.1999999999999993), or the refusal
  } cases[] = {
      {"e7.txt", "-e7", "1 1 0.169\n1 2 0.338\n1 3 0.451\n1 4 0.451\n"},
      {"e7.txt", "-e6.999999999999999", "1 1 0.169\n1 2 0.338\n1 3 0.451\n1 4 0.451\n"},
      {"e7.txt", "-e7.0000001",
       "invalid dispersion factor 7.0000001 (train a would get probability -7.14e-09)"},
      {"e7.txt", "-e7.000000000000001",
       "invalid dispersion factor 7.000000000000001 (train a would get probability -2.22e-16)"},
      {"e19.txt", "-e6.333333333333333",
       "1 2 0.002\n1 3 0.008\n1 4 0.022\n1 5 0.049\n1 6 0.089\n1 7 0.14\n1 8 0.193\n"
       "1 9 0.236\n1 10 0.26\n1 11 0.26\n"},
      {"e19.txt", "-e6.333333333333334",
       "invalid dispersion factor 6.333333333333334 (train a would get probability -2.22e-16)"},
      {"e72.txt", "-e7.2", ""},
      {"e72.txt", "-e7.200000000000001",
       "invalid dispersion factor 7.200000000000001 (train a would get probability -7.4e-17)"},
  };
  auto args_of = [&](const std::string& file, const std::string& factor) {
    return std::vector<std::string>{"-m1", "-s1", "-w0.01", factor, "-S1", dir + "/" + file, "-"};
  };
  const auto below = run_program(kBin, args_of("e72.txt", "-e7.1999999999999993"));
  ASSERT_EQ(below.status, 0) << below.err;
  for (const Case& c : cases) {
    const std::vector<std::string> args = args_of(c.file, c.factor);
    auto run = run_program(kBin, args);
    if (c.result.find("invalid") != 0) {
      EXPECT_EQ(run.status, 0) << joined(args) << run.err;
      EXPECT_EQ(run.out, c.result.empty() ? below.out : c.result) << joined(args);
      continue;
    }
    EXPECT_EQ(run.status, 35) << joined(args);
    EXPECT_TRUE(ends_with(run.err, "\n" + kBin + ": " + c.result + "\n")) << run.err;
    EXPECT_EQ(run.out, "") << joined(args);
  }
}

// A train slot without events (an item of the selection that never fires)
// has the share 0: factor 1 keeps it at 0, every factor above 1 makes it
// negative.
TEST(VsppspCmdline, DispersionFactorAboveOneRefusedWithASilentTrain) {
  const std::string dir = scratch_dir();
  write_text(dir + "/sel.txt", "x a b c d e f\n");
  auto kept =
      run_program(kBin, {"-R", dir + "/sel.txt", "-e1", "-S1", kExampleTrains, dir + "/e1.txt"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  auto run = run_program(
      kBin, {"-R", dir + "/sel.txt", "-e1.0001", "-S1", kExampleTrains, dir + "/psp.txt"});
  EXPECT_EQ(run.status, 35);
  EXPECT_TRUE(ends_with(untimed(run.err),
                        "sorting events in trains ... [7 train(s), 87 event(s)] done [0.00s].\n\n" +
                            kBin +
                            ": invalid dispersion factor 1.0001 (train x would get probability "
                            "-1.43e-05)\n"))
      << run.err;
  EXPECT_EQ(listing(dir), (std::set<std::string>{"e1.txt", "sel.txt"}));
}

}  // namespace
