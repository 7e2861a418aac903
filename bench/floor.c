/* The floor for the batch run: reads the same answers from standard input,
   writes the same program bytes to the same file in 512-byte writes, and
   nothing else (no dialogue, no screen). The benchmark compares it with
   teinvox and checks that both files are equal. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char out[512];
static int fill, fd;

static void put(const char *s, size_t n) {
  while (n > 0) {
    size_t k = sizeof out - fill < n ? sizeof out - fill : n;
    memcpy(out + fill, s, k);
    fill += k, s += k, n -= k;
    if (fill == sizeof out) {
      if (write(fd, out, fill) != fill) exit(1);
      fill = 0;
    }
  }
}
/* Texts with their lengths known at compile time. */
typedef struct {
  const char *s;
  size_t n;
} text;
#define T(lit) {lit, sizeof lit - 1}
#define PUT(lit) put(lit, sizeof lit - 1)
static void line(text t) { put(t.s, t.n), put("\r\n", 2); }

/* A quarter value q/4 (q > 0) as the run-time prints a single: a leading
   blank, no leading zero, and a trailing blank. */
static void quarters(int q) {
  char b[16];
  int n = 0, whole = q / 4, frac = q % 4;
  b[n++] = ' ';
  if (whole) {
    char d[8];
    int k = 0;
    for (; whole; whole /= 10) d[k++] = (char)('0' + whole % 10);
    while (k) b[n++] = d[--k];
  }
  if (frac) {
    static const text f[] = {T(""), T(".25"), T(".5"), T(".75")};
    memcpy(b + n, f[frac].s, f[frac].n), n += (int)f[frac].n;
  }
  b[n++] = ' ';
  put(b, (size_t)n);
}

static const int lit[8][3] = {{0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                              {1, 1, 1}, {0, 0, 0}, {1, 1, 0}}; /* red, blue, green */
static const text full[] = {T("r=63"), T("b=63"), T("v=63")}, empty[] = {T("r=0"), T("b=0"), T("v=0")};
static const text rise[] = {T("r=r+"), T("b=b+"), T("v=v+")}, fall[] = {T("r=r-"), T("b=b-"), T("v=v-")};
static const text low[] = {T("IF r < 0 THEN r = 0"), T("IF b < 0 THEN b = 0"), T("IF v < 0 THEN v = 0")};
static const text high[] = {T("if r>63 then r=63"), T("if b>63 then b=63"), T("if v>63 then v=63")};

int main(void) {
  static char in[8192];
  ssize_t got = read(0, in, sizeof in - 1);
  if (got <= 0) return 1;
  in[got] = 0;
  char *p = in;
  int n = (int)strtol(p, &p, 10), codes[256];
  for (int k = 1; k <= n; ++k) codes[k] = (int)strtol(p, &p, 10);
  while (*p == '\n' || *p == '\r') ++p;
  char name[64];
  int len = 0;
  while (*p && *p != '\n' && *p != '\r' && len < 50) {
    char c = *p++;
    name[len++] = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
  }
  if (len < 4 || memcmp(name + len - 4, ".BAS", 4) != 0) memcpy(name + len, ".BAS", 4), len += 4;
  name[len] = 0;
  fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;

  line((text)T("screen 13"));
  line((text)T("dim a(256) as long"));
  for (int c = 0; c < 3; ++c) line(lit[codes[1]][c] ? full[c] : empty[c]);
  int runs = n - 1, step = runs; /* the step in quarters */
  for (int k = 2; k <= n; ++k) {
    PUT("for z=");
    quarters(4 * ((k - 2) * (256 / runs) + 1));
    PUT(" to ");
    quarters(4 * ((k - 1) * 256 / runs));
    put("\r\n", 2);
    for (int c = 0; c < 3; ++c) {
      if (lit[codes[k]][c]) {
        put(rise[c].s, rise[c].n), quarters(step), put("\r\n", 2);
      } else if (lit[codes[k - 1]][c]) {
        put(fall[c].s, fall[c].n), quarters(step), put("\r\n", 2);
      }
      line(low[c]);
      line(high[c]);
    }
    line((text)T("vert%=int(v):bleu%=int(b):rouge%=int(r)"));
    line((text)T("a(z)=65536*bleu%+256*vert%+rouge%"));
    line((text)T("next"));
  }
  static const text closing[] = {T("a(255)=65536*63+256*63+63"), T("palette using a"), T("for i=0 to 256"),
                                 T("line(20+i,80)-(20+i,120),i"), T("line (19,80)-(19,120),255"),
                                 T("line (19,80)-(275,80),255"), T("line (19,120)-(275,120),255"),
                                 T("next"), T("sleep")};
  for (size_t i = 0; i < sizeof closing / sizeof *closing; ++i) line(closing[i]);
  if (fill && write(fd, out, fill) != fill) return 1;
  return close(fd) != 0;
}
