// Report walk of a sequence prefix tree: the surviving closed or maximal
// patterns go to the reporter, each as an extension of its current pattern.
// Invariants of the records: see cm4seqs.h.
#include "engine/cm4seqs.h"
#include "engine/report.h"

namespace {

int report_current(ItemSetReporter* r) { return isr_report(r) < 0 ? -1 : 0; }

// Maximal target: exactly the paths that end in a node without children.
int walk_maximal(ItemSetReporter* r, const SeqTreeNode* list) {
  if (!list) return report_current(r);
  if (r->cnt >= r->xmax) return 0;
  for (; list; list = list->sibling) {
    int res = isr_addnc(r, list->item, list->supp);
    if (res < 0) return res;
    res = walk_maximal(r, list->children);
    isr_remove(r, 1);
    if (res < 0) return res;
  }
  return 0;
}

// Closed target: a pattern unless one of its one-item extensions in the tree
// has a support at least its own. Beyond the extension limit the children
// are only looked at, not entered.
int walk_closed(ItemSetReporter* r, const SeqTreeNode* list) {
  const int s = r->supps[r->cnt];
  bool extended = false;  // some extension keeps the support
  if (r->cnt >= r->xmax) {
    for (; list; list = list->sibling) extended |= list->supp >= s;
    return extended ? 0 : report_current(r);
  }
  if (!list) return report_current(r);
  for (; list; list = list->sibling) {
    extended |= list->supp >= s;
    int res = isr_addnc(r, list->item, list->supp);
    if (res < 0) return res;
    res = walk_closed(r, list->children);
    isr_remove(r, 1);
    if (res < 0) return res;
  }
  return extended ? 0 : report_current(r);
}

}  // namespace

int cms_report(SeqTree* t, ItemSetReporter* isr) {
  t->isr = isr;
  bool maximal = (t->target & 2) != 0;
  return maximal ? walk_maximal(isr, t->root.children) : walk_closed(isr, t->root.children);
}
