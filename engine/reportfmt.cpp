// Item set reporter: the information and item weight formats and the number
// formatters, writing straight into the reporter's output buffer; the rule
// and extended-rule information formats; the transaction-id buffer.
//
// The information format is a small printf-like language of its own:
// "%" with up to two precision digits and a conversion letter. A letter not
// in a format's table is copied together with its "%" and digits, so format
// texts from the command line are never handed to a printf-style function.
// Numbers are written by the formatters below; only precisions above 11
// use the platform's "%.*g" (with the constant format).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/report.h"

namespace {

// pows[k] = 10^(k-2): the powers of ten from 1e-2 to 1e33.
constexpr double pows[36] = {1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                             1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24,
                             1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33};

constexpr int kMaxPrec = 32;  // largest precision of a number
constexpr int kOwnPrec = 11;  // largest precision of the own formatter

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr int kIntText = 24;  // room for the decimal text of any 64-bit value

// Writes num in decimal at the end of text; the number of characters.
inline int int_text(char (&text)[kIntText], long long num) {
  int n = kIntText;
  unsigned long long u =
      num < 0 ? 0ull - static_cast<unsigned long long>(num) : static_cast<unsigned long long>(num);
  do {
    text[--n] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (num < 0) text[--n] = '-';
  return kIntText - n;
}

// Writes x >= 0 with p significant digits in plain form, allowing at most
// maxint integer digits. The digits are those of repeated multiplication
// of the fraction by ten in double precision; the last fraction digit is
// rounded half to even, an integer without fraction digits half to odd (so
// that a tie never adds an integer digit). The number of characters
// written, or minus the number of integer digits (nothing written) when
// there are more than maxint.
int mantout(ItemSetReporter* r, int p, int maxint, double x) {
  int e = 0;
  while (e < 36 && pows[e] <= x) e++;
  const int g = p - (e - 2);  // fraction digits: p significant in all
  double f = std::floor(x);
  double c = x - f;
  char frac[kOwnPrec + 4];  // x >= 0.001 on every call, so g <= p + 2
  int nf = 0;
  if (g >= 1) {
    for (int i = 0; i < g; i++) {
      c *= 10;
      const int d = static_cast<int>(c);
      frac[nf++] = static_cast<char>(d);
      c -= d;
    }
    if (c > 0.5 || (c == 0.5 && (frac[nf - 1] & 1))) {
      int i = nf - 1;
      while (i >= 0 && ++frac[i] > 9) frac[i--] = 0;
      if (i < 0) f += 1;
    }
  } else if (c > 0.5 || (c == 0.5 && std::fmod(f, 2.0) == 0)) {
    f += 1;
  }
  while (nf > 0 && frac[nf - 1] == 0) nf--;
  char digits[24];
  int ni = 0;
  for (auto u = static_cast<uint64_t>(f); ni == 0 || u != 0; u /= 10)
    digits[ni++] = static_cast<char>('0' + u % 10);
  if (ni > maxint) return -ni;
  char text[sizeof digits + sizeof frac + 1];
  int n = 0;
  while (ni > 0) text[n++] = digits[--ni];
  if (nf > 0) {
    text[n++] = '.';
    for (int i = 0; i < nf; i++) text[n++] = static_cast<char>('0' + frac[i]);
  }
  isr_putsn(r, text, static_cast<size_t>(n));
  return n;
}

// Writes the exponent part "e+NN" / "e-NN" (at least two digits).
int expout(ItemSetReporter* r, int e) {
  char text[16];
  int n = 0;
  text[n++] = 'e';
  text[n++] = e < 0 ? '-' : '+';
  unsigned u = e < 0 ? 0u - static_cast<unsigned>(e) : static_cast<unsigned>(e);
  char digits[12];
  int nd = 0;
  for (; nd < 2 || u != 0; u /= 10) digits[nd++] = static_cast<char>('0' + u % 10);
  while (nd > 0) text[n++] = digits[--nd];
  isr_putsn(r, text, static_cast<size_t>(n));
  return n;
}

// Plain form of x >= 0 with p significant digits; when rounding carries x
// beyond p integer digits, the mantissa with one integer digit and an
// exponent instead.
int plainout(ItemSetReporter* r, int p, double x) {
  int n = mantout(r, p, p, x);
  if (n >= 0) return n;
  const int d = -n;
  n = std::max(mantout(r, p, 1, x / pows[d + 1]), 0);
  if (d - 1 != 0) n += expout(r, d - 1);
  return n;
}

// Walks a format: copies plain text, hands each conversion letter with its
// precision to conv, which writes the value and gives the number of
// characters, or -1 for a letter it does not know (then copied raw).
template <class Conv>
int walk(ItemSetReporter* r, const char* fmt, Conv conv) {
  int n = 0;
  const char* s = fmt;
  while (*s) {
    if (*s != '%') {
      const char* t = s;
      while (*t && *t != '%') t++;
      isr_putsn(r, s, static_cast<size_t>(t - s));
      n += static_cast<int>(t - s);
      s = t;
      continue;
    }
    const char* start = s++;
    int prec = 6;
    if (is_digit(*s)) {
      prec = *s++ - '0';
      if (is_digit(*s)) prec = prec * 10 + (*s++ - '0');
      prec = std::min(prec, kMaxPrec);
    }
    if (!*s) {  // "%" and digits at the end of the format
      isr_putsn(r, start, static_cast<size_t>(s - start));
      n += static_cast<int>(s - start);
      break;
    }
    const char letter = *s++;
    const int k = (letter == '%') ? (isr_putc(r, '%'), 1) : conv(letter, prec);
    if (k >= 0) {
      n += k;
    } else {
      isr_putsn(r, start, static_cast<size_t>(s - start));
      n += static_cast<int>(s - start);
    }
  }
  return n;
}

}  // namespace

void isr_flush(ItemSetReporter* r) {
  if (r->file && r->next > r->buf)
    std::fwrite(r->buf, 1, static_cast<size_t>(r->next - r->buf), r->file);
  r->next = r->buf;
}

void isr_putsn(ItemSetReporter* r, const char* s, size_t n) {
  while (n > 0) {
    const size_t k = std::min(n, static_cast<size_t>(r->end - r->next));
    std::memcpy(r->next, s, k);
    r->next += k;
    s += k;
    n -= k;
    if (r->next >= r->end) isr_flush(r);
  }
}

void isr_tidflush(ItemSetReporter* r) {
  if (r->tidfile && r->tidnxt > r->tidbuf)
    std::fwrite(r->tidbuf, 1, static_cast<size_t>(r->tidnxt - r->tidbuf), r->tidfile);
  r->tidnxt = r->tidbuf;
}

void isr_tidputsn(ItemSetReporter* r, const char* s, size_t n) {
  while (n > 0) {
    const size_t k = std::min(n, static_cast<size_t>(r->tidend - r->tidnxt));
    std::memcpy(r->tidnxt, s, k);
    r->tidnxt += k;
    s += k;
    n -= k;
    if (r->tidnxt >= r->tidend) isr_tidflush(r);
  }
}

int isr_intout(ItemSetReporter* r, long long num) {
  if (r->ints && num >= r->imin && num <= r->imax) {
    const char* text = r->ints[num - r->imin];
    const size_t n = std::strlen(text);
    isr_putsn(r, text, n);
    return static_cast<int>(n);
  }
  char text[kIntText];
  const int n = int_text(text, num);
  isr_putsn(r, text + kIntText - n, static_cast<size_t>(n));
  return n;
}

int isr_tidout(ItemSetReporter* r, long long num) {
  // With room for any number the text goes straight into the buffer: the
  // transaction-id line writes several numbers per pattern line.
  if (r->tidend - r->tidnxt > kIntText) {
    char* p = r->tidnxt;
    if (r->ints && num >= r->imin && num <= r->imax) {
      for (const char* t = r->ints[num - r->imin]; *t;) *p++ = *t++;
    } else {
      if (num < 0) *p++ = '-';
      unsigned long long u = num < 0 ? 0ull - static_cast<unsigned long long>(num)
                                     : static_cast<unsigned long long>(num);
      int n = 1;
      for (unsigned long long v = u; v >= 10; v /= 10) n++;
      for (int k = n - 1; k >= 0; k--, u /= 10) p[k] = static_cast<char>('0' + u % 10);
      p += n;
    }
    const int n = static_cast<int>(p - r->tidnxt);
    r->tidnxt = p;
    return n;
  }
  if (r->ints && num >= r->imin && num <= r->imax) {
    const char* text = r->ints[num - r->imin];
    const size_t n = std::strlen(text);
    isr_tidputsn(r, text, n);
    return static_cast<int>(n);
  }
  char text[kIntText];
  const int n = int_text(text, num);
  isr_tidputsn(r, text + kIntText - n, static_cast<size_t>(n));
  return n;
}

int isr_numout(ItemSetReporter* r, int prec, double num) {
  if (std::isnan(num)) {
    isr_putsn(r, "nan", 3);
    return 3;
  }
  int n = 0;
  if (num < 0) {
    isr_putc(r, '-');
    n = 1;
    num = -num;
  }
  if (num > DBL_MAX) {
    isr_putsn(r, "inf", 3);
    return n + 3;
  }
  if (num < DBL_MIN) {
    isr_putc(r, '0');
    return n + 1;
  }
  const int p = std::clamp(prec, 0, kMaxPrec);
  if (p > kOwnPrec) {
    char text[64];
    const int k = std::snprintf(text, sizeof text, "%.*g", p, num);
    isr_putsn(r, text, static_cast<size_t>(k));
    return n + k;
  }
  // The form is chosen on the value before rounding.
  if (num < pows[p + 2] && num >= 0.001) return n + plainout(r, p, num);
  int e = 0;
  while (num >= 1e32) {
    num /= 1e32;
    e += 32;
  }
  while (num < 1) {
    num *= 1e32;
    e -= 32;
  }
  int j = 33;
  while (pows[j + 2] > num) j--;
  num /= pows[j + 2];
  e += j;
  if (e == 0) return n + plainout(r, p, num);
  int k = mantout(r, p, 1, num);
  if (k < 0) {
    const int d = -k;
    num /= pows[d + 1];
    e += d - 1;
    k = std::max(mantout(r, p, 1, num), 0);
  }
  n += k;
  if (e != 0) n += expout(r, e);
  return n;
}

int isr_sinfo(ItemSetReporter* r, int supp, double wgt, double eval) {
  if (!r->info || !r->file) return 0;
  const int smax = r->supps[0] > 0 ? r->supps[0] : 1;
  const double wmax = r->wgts[0] > 0 ? r->wgts[0] : 1.0;
  const double s = supp, sm = smax;
  return walk(r, r->info, [&](char letter, int prec) -> int {
    switch (letter) {
      case 'i':
        return isr_intout(r, r->cnt);
      case 'a':
      case 'd':
        return isr_intout(r, supp);
      case 'q':
      case 'Q':
        return isr_intout(r, smax);
      case 's':
      case 'x':
        return isr_numout(r, prec, s / sm);
      case 'S':
      case 'X':
        return isr_numout(r, prec, 100 * s / sm);
      case 'w':
        return isr_numout(r, prec, wgt);
      case 'W':
        return isr_numout(r, prec, 100 * wgt);
      case 'r':
        return isr_numout(r, prec, wgt / wmax);
      case 'R':
        return isr_numout(r, prec, 100 * wgt / wmax);
      case 'z':
        return isr_numout(r, prec, sm * wgt);
      case 'e':
      case 'p':
        return isr_numout(r, prec, eval);
      case 'E':
      case 'P':
        return isr_numout(r, prec, 100 * eval);
      default:
        return -1;
    }
  });
}

int isr_wgtout(ItemSetReporter* r, int supp, double wgt) {
  if (!r->iwf || !r->file) return 0;
  return walk(r, r->iwf, [&](char letter, int prec) -> int {
    switch (letter) {
      case 'g':
      case 'w':
        return isr_numout(r, prec, wgt);
      case 'm':
        return isr_numout(r, prec, wgt / supp);
      default:
        return -1;
    }
  });
}

namespace {

// x / y, or 100 * x / y for a percentage: the factor goes into the
// numerator, as for the pattern information, so that a quotient of counts
// is rounded once. Every caller makes sure that y is not 0.
double quot(double x, double y, bool percent) { return (percent ? 100 * x : x) / y; }

}  // namespace

int isr_rinfo(ItemSetReporter* r, int supp, int body, int hsupp, double eval) {
  if (!r->info || !r->file) return 0;
  const int smax = r->supps[0] > 0 ? r->supps[0] : 1;
  const double s = supp, b = body, h = hsupp, sm = smax;
  return walk(r, r->info, [&](char letter, int prec) -> int {
    const bool pc = letter >= 'A' && letter <= 'Z';
    switch (letter) {
      case 'a':
        return isr_intout(r, supp);
      case 'b':
        return isr_intout(r, body);
      case 'h':
        return isr_intout(r, hsupp);
      case 'Q':
        return isr_intout(r, smax);
      case 'i':
        return isr_intout(r, r->cnt);
      case 'e':
        return isr_numout(r, prec, eval);
      case 'E':
        return isr_numout(r, prec, 100 * eval);
      case 's':
      case 'S':
        return isr_numout(r, prec, quot(s, sm, pc));
      case 'x':
      case 'X':
        return isr_numout(r, prec, quot(b, sm, pc));
      case 'y':
      case 'Y':
        return isr_numout(r, prec, quot(h, sm, pc));
      case 'c':
      case 'C':
        return isr_numout(r, prec, body > 0 ? quot(s, b, pc) : 0);
      case 'l':
      case 'L':  // lift
        return isr_numout(r, prec, body > 0 && hsupp > 0 ? quot(s * sm, b * h, pc) : 0);
      default:
        return -1;
    }
  });
}

int isr_xinfo(ItemSetReporter* r, int a, int b, int c, int d, int e, int f) {
  if (!r->info || !r->file) return 0;
  const int smax = r->supps[0] > 0 ? r->supps[0] : 1;
  // Differences of counts in 64 bits (integers) and doubles (exact).
  const long long af = static_cast<long long>(a) - f, df = static_cast<long long>(d) - f;
  const double A = a, B = b, C = c, D = d, E = e, F = f, sm = smax;
  return walk(r, r->info, [&](char letter, int prec) -> int {
    const bool pc = letter >= 'A' && letter <= 'Z';
    auto per_b = [&](double x) { return b > 0 ? quot(x, B, pc) : 0.0; };
    switch (letter) {
      case 'a':
        return isr_intout(r, a);
      case 'b':
        return isr_intout(r, b);
      case 'h':
        return isr_intout(r, c);
      case 'A':
        return isr_intout(r, d);
      case 'H':
        return isr_intout(r, e);
      case 'B':
        return isr_intout(r, f);
      case 'o':
        return isr_intout(r, af);
      case 'O':
        return isr_intout(r, df);
      case 'Q':
        return isr_intout(r, smax);
      case 'i':
        return isr_intout(r, static_cast<long long>(r->cnt) + 2);
      case 'c':
      case 'C':
        return isr_numout(r, prec, per_b(A));
      case 'd':
      case 'D':
        return isr_numout(r, prec, per_b(B - A));
      case 'f':
      case 'F':
        return isr_numout(r, prec, per_b(D));
      case 'g':
      case 'G':
        return isr_numout(r, prec, per_b(B - D));
      case 'j':
      case 'J':
        return isr_numout(r, prec, per_b(A - F));
      case 'k':
      case 'K':
        return isr_numout(r, prec, per_b(D - F));
      case 'l':
      case 'L':
        return isr_numout(r, prec, b > 0 && c > 0 ? quot(A * sm, B * C, pc) : 0);
      case 'm':
      case 'M':
        return isr_numout(r, prec, b != d ? quot(A - F, B - D, pc) : 0);
      case 'n':
      case 'N':
        return isr_numout(r, prec, a != b ? quot(D - F, B - A, pc) : 0);
      case 's':
      case 'S':
        return isr_numout(r, prec, quot(A, sm, pc));
      case 't':
      case 'T':
        return isr_numout(r, prec, quot(D, sm, pc));
      case 'u':
      case 'U':
        return isr_numout(r, prec, quot(A - F, sm, pc));
      case 'v':
      case 'V':
        return isr_numout(r, prec, quot(D - F, sm, pc));
      case 'w':
      case 'W':
        return isr_numout(r, prec, quot(F, sm, pc));
      case 'x':
      case 'X':
        return isr_numout(r, prec, quot(B, sm, pc));
      case 'y':
      case 'Y':
        return isr_numout(r, prec, quot(C, sm, pc));
      case 'z':
      case 'Z':
        return isr_numout(r, prec, quot(E, sm, pc));
      default:
        return -1;
    }
  });
}
