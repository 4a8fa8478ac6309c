// Item set reporter: association and sequence rules, information values,
// the built-in evaluations and the reset of the counts. Invariants of the
// record: see report.h.
//
// A rule's size is the number of its items, body and head together. Every
// rule writer tests support and size first, so that a rejected rule is
// neither counted nor written; a rule beyond the reporter's room has no
// statistics entry and is rejected like one beyond zmax, and a rule
// without a head (an empty item list) is none. The implication
// sign is written as it stands, like the header and the separator.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/patspec.h"
#include "engine/report.h"

namespace {

void put_str(ItemSetReporter* r, const char* s) { isr_putsn(r, s, std::strlen(s)); }

// The names of items[0..n-1], separated by the item separator.
void put_names(ItemSetReporter* r, const int* items, int n) {
  for (int k = 0; k < n; k++) {
    if (k > 0) put_str(r, r->sep);
    put_str(r, r->inames[items[k]]);
  }
}

bool supp_ok(const ItemSetReporter* r, int supp) { return supp >= r->smin && supp <= r->smax; }

// Whether a rule of size k may be reported; least is the smallest size its
// writer can form.
bool size_ok(const ItemSetReporter* r, long long k, int least) {
  return k >= r->zmin && k <= r->zmax && k >= least && k <= r->size;
}

// Counts a rule of size k and support supp, into the spectrum too when
// asked: 0, or -1 when the spectrum count fails.
int count_rule(ItemSetReporter* r, int k, int supp, bool spectrum) {
  r->stats[k]++;
  r->repcnt++;
  if (spectrum && r->pspec && psp_incfrq(r->pspec, k, supp, 1) < 0) return -1;
  return 0;
}

// Sets the rule's evaluation and calls the rule function.
void rule_callback(ItemSetReporter* r, int head, int body, int hsupp, double eval) {
  r->eval = eval;
  if (r->rulefn) r->rulefn(r, r->ruledat, head, body, hsupp);
}

// Writes the rule information with cnt holding the rule's size k, then the
// line end.
void rule_info(ItemSetReporter* r, int k, int supp, int body, int hsupp, double eval) {
  const int cnt = r->cnt;
  r->cnt = k;
  isr_rinfo(r, supp, body, hsupp, eval);
  r->cnt = cnt;
  isr_putc(r, '\n');
}

// The line "body <- head" of isr_sxrule and isr_seqrule.
void body_head_line(ItemSetReporter* r, const int* body, int n, int head, int supp, int bsupp,
                    int hsupp, double eval) {
  put_str(r, r->hdr);
  put_names(r, body, n);
  put_str(r, r->imp);
  put_str(r, r->inames[head]);
  rule_info(r, n + 1, supp, bsupp, hsupp, eval);
}

}  // namespace

int isr_reprule(ItemSetReporter* r, int head, int body, int hsupp, double eval) {
  const int k = r->cnt;
  const int s = r->supps[k];
  if (!supp_ok(r, s) || !size_ok(r, k, 0)) return 0;
  if (count_rule(r, k, s, true) < 0) return -1;
  rule_callback(r, head, body, hsupp, eval);
  if (!r->file) return 0;
  put_str(r, r->hdr);
  put_str(r, r->inames[head]);
  put_str(r, r->imp);
  // The body: every item but the head (its first occurrence, should a
  // pattern repeat items), in the order added.
  bool skipped = false, first = true;
  for (int i = 0; i < k; i++) {
    const int item = r->iset[i];
    if (item == head && !skipped) {
      skipped = true;
      continue;
    }
    if (!first) put_str(r, r->sep);
    first = false;
    put_str(r, r->inames[item]);
  }
  rule_info(r, k, s, body, hsupp, eval);
  return 0;
}

int isr_rule(ItemSetReporter* r, const int* items, int n, int supp, int body, int hsupp,
             double eval) {
  if (!supp_ok(r, supp) || !size_ok(r, n, 1)) return 0;
  count_rule(r, n, supp, false);
  rule_callback(r, items[0], body, hsupp, eval);
  if (!r->file) return 0;
  put_str(r, r->hdr);
  put_str(r, r->inames[items[0]]);
  put_str(r, r->imp);
  put_names(r, items + 1, n - 1);
  rule_info(r, n, supp, body, hsupp, eval);
  return 0;
}

int isr_sxrule(ItemSetReporter* r, const int* items, int n, int head, int supp, int body,
               double eval, int hsupp) {
  if (!items) {
    items = r->iset;
    n = r->cnt;
  }
  if (!supp_ok(r, supp) || !size_ok(r, n + 1LL, 1)) return 0;
  if (count_rule(r, n + 1, supp, true) < 0) return -1;
  rule_callback(r, head, body, hsupp, eval);
  if (r->file) body_head_line(r, items, n, head, supp, body, hsupp, eval);
  return 0;
}

int isr_seqrule(ItemSetReporter* r, const int* items, int n, int supp, int body, int hsupp,
                double eval) {
  if (!items) {
    items = r->iset;
    n = r->cnt;
  }
  if (!supp_ok(r, supp) || !size_ok(r, n, 1)) return 0;
  if (count_rule(r, n, supp, true) < 0) return -1;
  const int head = items[n - 1];
  rule_callback(r, head, body, hsupp, eval);
  if (r->file) body_head_line(r, items, n - 1, head, supp, body, hsupp, eval);
  return 0;
}

int isr_extrule(ItemSetReporter* r, const int* items, int n, int head, int ext, int supp, int c7,
                int c8, int c9, int c10, int c11) {
  if (!items) {
    items = r->iset;
    n = r->cnt;
  }
  if (!supp_ok(r, supp) || !size_ok(r, n + 1LL, 1)) return 0;
  count_rule(r, n + 1, supp, false);
  if (!r->file) return 0;
  put_str(r, r->hdr);
  put_names(r, items, n);
  put_str(r, r->imp);
  put_str(r, r->inames[head]);
  put_str(r, r->sep);
  put_str(r, r->inames[ext]);
  const int cnt = r->cnt;
  r->cnt = n + 1;
  isr_xinfo(r, c7, supp, c8, c9, c10, c11);
  r->cnt = cnt;
  isr_putc(r, '\n');
  return 0;
}

void isr_getinfo(const ItemSetReporter* r, const char* letters, double* vals) {
  const double smax = r->supps[0] > 0 ? r->supps[0] : 1;
  const double wmax = r->wgts[0] > 0 ? r->wgts[0] : 1.0;
  const double s = r->supps[r->cnt], w = r->wgts[r->cnt];
  for (const char* p = letters; *p; p++) {
    double v;
    switch (*p) {
      case 'a':
      case 'd':
      case 'n':
        v = s;
        break;
      case 'i':
        v = r->cnt;
        break;
      case 'q':
      case 'Q':
        v = smax;
        break;
      case 's':
      case 'x':
        v = s / smax;
        break;
      case 'S':
      case 'X':
        v = 100 * s / smax;
        break;
      case 'w':
        v = w;
        break;
      case 'W':
        v = 100 * w;
        break;
      case 'r':
        v = w / wmax;
        break;
      case 'R':
        v = 100 * w / wmax;
        break;
      case 'z':
        v = 100 * smax * w;
        break;
      case 'e':
      case 'p':
        v = r->eval;
        break;
      case 'E':
      case 'P':
        v = 100 * r->eval;
        break;
      default:
        v = 0;
        break;
    }
    *vals++ = v;
  }
}

double isr_logrto(ItemSetReporter* r, void*) {
  if (r->cnt < 2) return 0;
  const int s = r->supps[r->cnt];
  // The base support is taken as 1 when it is not positive, as for the
  // logarithms of the item frequencies (ldps).
  const double base = r->supps[0] > 0 ? r->supps[0] : 1;
  double v = s > 0 ? std::log2(s / base) : 0;
  for (int i = 0; i < r->cnt; i++) v -= r->ldps[r->iset[i]];
  return v;
}

double isr_lrsize(ItemSetReporter* r, void*) {
  if (r->cnt == 0) return std::numeric_limits<double>::quiet_NaN();
  return (r->cnt < 2 ? 0.0 : isr_logrto(r, nullptr)) / r->cnt;
}

double isr_sizewgt(ItemSetReporter* r, void*) { return r->cnt * r->wgts[r->cnt]; }

double isr_wgtsize(ItemSetReporter* r, void*) { return r->cnt > 0 ? r->wgts[r->cnt] / r->cnt : 0; }

double isr_wgtsupp(ItemSetReporter* r, void*) {
  const int s = r->supps[r->cnt];
  return s > 0 ? r->wgts[r->cnt] / s : 0;
}

void isr_reset(ItemSetReporter* r) {
  r->repcnt = 0;
  std::memset(r->stats, 0, (static_cast<size_t>(r->size) + 1) * sizeof(size_t));
  if (r->pspec) psp_clear(r->pspec);
}
