/* What the converter's picture libraries take from glibc natively and must take the same way in
 * the page, where the C library is musl's. */
#include <stdlib.h>
#include <string.h>

/* glibc's qsort is a merge sort (musl's is not), and libimagequant's comparisons never call two
 * elements equal, answering by their order instead: the palette's order then follows the exact
 * sequence of comparisons. This is glibc's merge: halves of n / 2 and the rest, sorted first,
 * then merged taking the left element unless it compares above the right one. libimagequant is
 * compiled with qsort named so. */
static void merge_sort(char* base, size_t count, size_t size, char* tmp,
                       int (*compare)(const void*, const void*)) {
  if (count <= 1) return;
  size_t n1 = count / 2, n2 = count - n1;
  char* b1 = base;
  char* b2 = base + n1 * size;
  merge_sort(b1, n1, size, tmp, compare);
  merge_sort(b2, n2, size, tmp, compare);
  char* out = tmp;
  while (n1 > 0 && n2 > 0) {
    if (compare(b1, b2) <= 0) {
      memcpy(out, b1, size);
      b1 += size;
      --n1;
    } else {
      memcpy(out, b2, size);
      b2 += size;
      --n2;
    }
    out += size;
  }
  if (n1 > 0) memcpy(out, b1, n1 * size);
  memcpy(base, tmp, (count - n2) * size);
}

void morvin_glibc_qsort(void* base, size_t count, size_t size,
                         int (*compare)(const void*, const void*)) {
  if (count < 2) return;
  char* tmp = malloc(count * size);
  if (tmp == NULL) abort();
  merge_sort(base, count, size, tmp, compare);
  free(tmp);
}

/* The converter runs libimagequant on one OpenMP thread; built without OpenMP it has only one. */
void omp_set_num_threads(int threads) { (void)threads; }
