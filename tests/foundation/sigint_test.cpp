// Interrupt flag: set by SIGINT once installed, previous action restored.
#include "foundation/sigint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// With a null new action, sigaction reports the current one and changes nothing.
void (*current_sigint_handler())(int) {
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  return now.sa_handler;
}

TEST(SigInt, FlagStartsClearAndTakesAnyState) {
  EXPECT_EQ(sig_aborted(), 0);
  sig_abort(5);
  EXPECT_EQ(sig_aborted(), 5);
  sig_abort(0);
  EXPECT_EQ(sig_aborted(), 0);
}

TEST(SigInt, HandlerSetsTheFlagAndRemoveRestores) {
  sig_abort(0);
  void (*before)(int) = current_sigint_handler();
  ASSERT_EQ(sig_install(), 0);
  EXPECT_EQ(current_sigint_handler(), &sighandler);
  ASSERT_EQ(std::raise(SIGINT), 0);
  // std::raise returns after the handler has run, so the flag can be read at once. The handler
  // stores -1, which differs from the states set through sig_abort here.
  EXPECT_EQ(sig_aborted(), -1);
  sighandler(SIGTERM);  // other signals change nothing
  sig_abort(3);
  sighandler(SIGUSR1);
  EXPECT_EQ(sig_aborted(), 3);
  ASSERT_EQ(sig_remove(), 0);
  EXPECT_EQ(current_sigint_handler(), before);
  sig_abort(0);
}

// The handler runs in the thread that raises the signal, so the workers have to notice a write
// made by another thread. If one missed it, join would not return.
TEST(SigInt, ThreadsSeeTheFlag) {
  sig_abort(0);
  std::atomic<int> stopped{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      while (!sig_aborted()) std::this_thread::yield();
      stopped.fetch_add(1);
    });
  ASSERT_EQ(sig_install(), 0);
  std::raise(SIGINT);
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(stopped.load(), 4);
  sig_remove();
  // The flag is shared by the whole process and has to be cleared for later tests.
  sig_abort(0);
}

}  // namespace
