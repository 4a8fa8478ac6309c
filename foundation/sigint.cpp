// Interrupt flag: the SIGINT handler and its installation.
#include "foundation/sigint.h"

#include <csignal>

namespace sigint_detail {
std::atomic<int> aborted{0};
}  // namespace sigint_detail

namespace {
struct sigaction sigold;  // the action that sig_install replaced
}  // namespace

void sighandler(int sig) {
  if (sig == SIGINT) sigint_detail::aborted.store(-1, std::memory_order_relaxed);
}

int sig_install() {
  struct sigaction signew {};
  signew.sa_handler = sighandler;
  signew.sa_flags = 0;
  sigemptyset(&signew.sa_mask);
  return sigaction(SIGINT, &signew, &sigold);
}

int sig_remove() { return sigaction(SIGINT, &sigold, nullptr); }
