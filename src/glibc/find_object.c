/* The static unwinder of GCC 12 and later finds the frame tables of the
   object around an address with _dl_find_object, new in glibc 2.35. Before,
   it walked the loaded objects with dl_iterate_phdr; this does the same walk
   and answers as _dl_find_object does, except that dlfo_link_map is left
   null: the unwinder reads only the address range and dlfo_eh_frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "baseline.h"

struct request {
  uintptr_t pc;
  uintptr_t page_mask;
  struct dl_find_object* result;
};

/* The range of an object runs from the page of its first loaded segment to
   the end of its last, as the dynamic loader maps it. */
static int find_in(struct dl_phdr_info* info, size_t size, void* data) {
  struct request* req = data;
  uintptr_t start = UINTPTR_MAX, end = 0;
  int contains = 0;
  void* eh_frame = NULL;
  (void)size;
  for (size_t i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    const uintptr_t lo = info->dlpi_addr + ph->p_vaddr;
    if (ph->p_type == PT_LOAD) {
      const uintptr_t hi = lo + ph->p_memsz;
      if ((lo & req->page_mask) < start) start = lo & req->page_mask;
      if (hi > end) end = hi;
      if (req->pc >= lo && req->pc < hi) contains = 1;
    } else if (ph->p_type == PT_GNU_EH_FRAME) {
      eh_frame = (void*)lo;
    }
  }
  if (!contains) return 0;
  memset(req->result, 0, sizeof *req->result);
  req->result->dlfo_map_start = (void*)start;
  req->result->dlfo_map_end = (void*)end;
  req->result->dlfo_eh_frame = eh_frame;
  return 1;
}

int __wrap__dl_find_object(void* pc, struct dl_find_object* result);

int __wrap__dl_find_object(void* pc, struct dl_find_object* result) {
  struct request req = {(uintptr_t)pc, ~((uintptr_t)sysconf(_SC_PAGESIZE) - 1), result};
  return dl_iterate_phdr(find_in, &req) ? 0 : -1;
}
