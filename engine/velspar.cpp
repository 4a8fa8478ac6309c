// The miner record: creation and deletion (see velspar.h for its invariants).
#include "engine/velspar.h"

#include <new>

namespace {

// The strongest subtype whose bit is set; the append-only bit is dropped, so
// closed and maximal w.r.t. appending items mine as closed and maximal.
int reduce_target(int target) {
  int subtype = (target & TargetMaximal) ? TargetMaximal : (target & TargetClosed) ? TargetClosed : TargetFrequent;
  return (target & ~0xff) | subtype;
}

// Truncating a double outside the int range (or NaN) is undefined, so the
// support is clamped first; NaN and everything below 1 give 1.
int clamp_support(double supp) {
  if (!(supp >= 1.0)) return 1;
  if (supp >= double(INT_MAX)) return INT_MAX;
  return int(supp);
}

}  // namespace

Miner* vsp_create(int target, int zmin, int zmax, int variant, int mode, double width, double supp) {
  Miner* m = new (std::nothrow) Miner{};
  if (!m) return nullptr;
  m->target = reduce_target(target);
  m->width = width;
  m->supp = clamp_support(supp);
  m->zmin = zmin;
  m->zmax = zmax;
  m->algo = variant;
  m->mode = mode;
  return m;
}

void vsp_delete(Miner* m, int flag) {
  // The reporter and train set modules are not part of the engine yet, so no
  // miner can own them; once they are, a nonzero flag deletes both here.
  (void)flag;
  delete m;
}
