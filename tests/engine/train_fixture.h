// Trains built by hand for engine tests, in the layout of data/train.h: the
// header, `cnt` events, then the +infinity sentinel.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/train.h"

inline TrainPtr make_train(const std::vector<double>& events, int item = 0) {
  size_t n = events.size();
  auto* t = static_cast<Train*>(std::malloc(sizeof(Train) + (n + 1) * sizeof(double)));
  t->item = item;
  t->size = int(n);
  t->cnt = int(n);
  for (size_t i = 0; i < n; ++i) t->evts[i] = events[i];
  t->evts[n] = HUGE_VAL;
  return TrainPtr(t);
}
