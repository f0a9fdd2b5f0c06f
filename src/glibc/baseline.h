/* The oldest symbol versions of the C library on each architecture: what
   every glibc since the architecture's first release exports. A binary that
   asks for nothing newer loads on glibc 2.17 and later. */
#ifndef RAVODUDE_GLIBC_BASELINE_H
#define RAVODUDE_GLIBC_BASELINE_H

#if defined(__x86_64__)
#define RAVODUDE_GLIBC_BASELINE "GLIBC_2.2.5"
#define RAVODUDE_STAT_VER 1 /* _STAT_VER_LINUX of the old stat interface */
#elif defined(__aarch64__)
#define RAVODUDE_GLIBC_BASELINE "GLIBC_2.17"
#define RAVODUDE_STAT_VER 0 /* _STAT_VER_KERNEL */
#else
#error "no glibc baseline for this architecture"
#endif

/* Binds the local declaration `local` to `name` at the baseline version. */
#define RAVODUDE_BIND_OLD(local, name) __asm__(".symver " #local ", " #name "@" RAVODUDE_GLIBC_BASELINE)

#endif
