// A reporter over an item base of named items, writing into a temporary
// file whose text the tests read back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "data/tract.h"
#include "engine/report.h"
#include "file_text.h"

class TestItems {
 public:
  explicit TestItems(const std::vector<std::string>& names) : base_(ib_create(0, 0)) {
    for (const std::string& name : names) ib_add(base_, name.c_str());
  }
  // n items named i0, i1, ...
  explicit TestItems(int n) : base_(ib_create(0, 0)) {
    char name[16];
    for (int i = 0; i < n; i++) {
      std::snprintf(name, sizeof name, "i%d", i);
      ib_add(base_, name);
    }
  }
  ~TestItems() { ib_delete(base_); }
  TestItems(const TestItems&) = delete;
  TestItems& operator=(const TestItems&) = delete;
  ItemBase* base() const { return base_; }

 private:
  ItemBase* base_;
};

class TestReporter {
 public:
  // A reporter set up as the miner does it: base support and weight 1,
  // frequent target, minimum support 1; with an output file unless
  // count_only.
  explicit TestReporter(const TestItems& items, int room = 0, bool count_only = false)
      : r_(isr_createx(items.base(), room)) {
    r_->supps[0] = 1;
    r_->wgts[0] = 1.0;
    if (!count_only) {
      file_ = std::tmpfile();
      written_ = FileText(file_);
      isr_open(r_, file_, "test");
    } else {
      isr_open(r_, nullptr, nullptr);
    }
  }
  ~TestReporter() { isr_delete(r_, IsrKeepBase); }
  TestReporter(const TestReporter&) = delete;
  TestReporter& operator=(const TestReporter&) = delete;

  ItemSetReporter* get() const { return r_; }
  ItemSetReporter* operator->() const { return r_; }

  // Everything written since the last call.
  std::string text() {
    if (!file_) return "";
    isr_flush(r_);
    return written_.next();
  }

  // The pattern statistics as isr_prstats prints them.
  std::string stats(int lo = 0) const {
    FILE* f = std::tmpfile();
    isr_prstats(r_, f, lo);
    std::string s = stream_text(f);
    std::fclose(f);
    return s;
  }

 private:
  ItemSetReporter* r_;
  FILE* file_ = nullptr;
  FileText written_{nullptr};
};
