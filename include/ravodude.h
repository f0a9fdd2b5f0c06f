/*
 * ravodude: physical properties of a gas mixture of up to three fixed
 * components, for process-simulation hosts.
 *
 * A host loads the module by its name "ravodude" (ravodude.so, ravodude.dll)
 * and calls the five routines below. Every argument is passed by address,
 * scalars too, and no lengths or descriptors travel with the arrays.
 *
 * Arguments shared by all five routines
 * -------------------------------------
 *   state    in   The host's real-valued state. Temperature and component
 *                 values are taken from it at the positions in `pos`.
 *   counts   in   counts(1) is nc, the number of components (0 to 3).
 *   results  out  Receives the result(s) from position respos on.
 *   unused   in   Never read; any value, including NULL.
 *   pos      in   1-based positions into state.
 *   respos   in   1-based position into results of the first result.
 *   istat    out  Completion flag: 1 when the routine has run to its end.
 *
 * Positions are 1-based: position p of an array a is a[p - 1], so pos(k) is
 * pos[k - 1] and results(respos) is results[*respos - 1]. They are taken as
 * they are; the host guarantees that they designate elements of its arrays.
 *
 * Which entries of pos and counts each routine reads on every call, and
 * which it may read:
 *   SU55IF_PUAVMOLW reads pos(1), the position of x(1), and counts(1).
 *   SU55IF_PUGENTHM, SU55IF_PUGHCAPMCV and SU55IF_PUGVISC read pos(1), the
 *   position of ts, pos(3), the position of x(1), and counts(1); they may
 *   read pos(2), whose element is never used.
 *   SU55IF_PUGISOC reads what these read and may read pos(2), pos(4) and
 *   pos(5), whose elements are never used. It never reads counts(2) and
 *   counts(3): a counts array of one element will do. A host supplies every
 *   entry that a routine may read.
 * Elements of state read: x(1) to x(nc) when 1 <= nc <= 3; ts by all but
 * SU55IF_PUAVMOLW when 1 <= nc <= 3, and by SU55IF_PUGENTHM also when
 * nc <= 0. None when nc > 3.
 *
 * Components are numbered 1 to 3 in a fixed order, and component value i is
 * the i-th of nc consecutive elements of `state`. The values are weights: they
 * need not sum to one. Component 2 never adsorbs.
 *
 * Results
 * -------
 * Every result is the IEEE double the library's formulas give, the same bits
 * on every platform and build. ts is in kelvin; the component tables state no
 * other unit, so the results' units are not stated. docs/model.md gives each
 * formula with its constants, what each result's unit follows from, and
 * where the formulas stop being physical (the heat capacity of the reference
 * mixture is negative below 59.5 K, and the enthalpy is the heat capacity
 * times (ts - 273.1499938964844), not its integral). Nothing is checked: a temperature of zero or
 * below, infinities or NaN yield the IEEE results of the formulas (infinities,
 * NaN) and istat is still 1.
 *
 *   nc <= 0  The sum over components is empty: SU55IF_PUAVMOLW and
 *            SU55IF_PUGHCAPMCV and SU55IF_PUGVISC store 0.0, SU55IF_PUGENTHM
 *            stores 0.0 * (ts - 273.1499938964844) (a signed zero, or NaN),
 *            SU55IF_PUGISOC stores nothing. istat = 1.
 *   nc > 3   There are only three components: no element of state is read,
 *            nothing is stored, no diagnostic line is written, and istat = 0
 *            (not completed).
 *
 * A NaN result is the same NaN on every platform and build too, which IEEE
 * arithmetic alone does not give: it is the first NaN among the elements of
 * state the routine read, ts first, then x(1) to x(nc), made quiet with its
 * sign and payload kept (a signalling NaN with payload 1954 comes back as
 * 0x7ff80000000007a2); with no NaN among them, it is 0xfff8000000000000.
 *
 * Only the results elements named with each routine and istat are written.
 * errno, and on Windows the thread's last-error value, are left as the host
 * set them, also by calls that write a diagnostic line.
 *
 * Threads
 * -------
 * The routines keep no state between calls and take no lock (apart from the
 * diagnostic writer): any number of threads may call at once, as long as no
 * two calls write the same results elements or istat concurrently.
 *
 * Floating-point environment
 * --------------------------
 * The routines compute in the IEEE default environment whatever the calling
 * thread has set: round to nearest even, no flush-to-zero, no
 * denormals-are-zero, every exception masked. A host running with
 * flush-to-zero, a directed rounding mode or unmasked traps gets the same
 * bits as any other host, and no trap is taken inside a routine (a
 * temperature of 0 divides by zero by the formulas' own rules).
 * On return the thread's control settings are exactly as before the call:
 * the control bits of MXCSR on x86-64 (the x87 control word is never
 * touched), the whole of FPCR on aarch64.
 *
 * Two paths give these bits. A call whose inputs lie in its routine's
 * window, made on a thread that rounds to nearest, computes directly in the
 * thread's own environment: inside the window no operation of the routine,
 * its exponentials included, has a subnormal operand or result, overflows,
 * divides by zero or raises any exception but inexact, so flush-to-zero,
 * denormals-are-zero and unmasked traps have nothing to act on. The library
 * learns the rounding mode from one instruction that rounds in the current
 * mode and raises nothing, and tests the inputs as integers on their bits,
 * never by a floating-point comparison. Every other call (inputs outside
 * the window, NaN, infinities, nc outside 1 to 3, ts <= 0, any rounding but
 * to nearest, an x86-64 processor without SSE4.1) switches to the default
 * environment for the call and restores the thread's control settings
 * afterwards; when the thread is already in it, it only reads and compares
 * the control register.
 *
 * The windows, for nc from 1 to 3, each proved by machine for the
 * library's constants by the Gappa script named (in the source tree, under
 * src/properties/proofs/; docs/floating-point.md has the method):
 *   SU55IF_PUAVMOLW: component values zero or of magnitude 2^-512
 *     (7.5e-155) to below 2^512 (1.3e154); molar_mass.g.
 *   SU55IF_PUGHCAPMCV: 8 K <= ts < 2^27 K (1.3e8 K), component values as
 *     for SU55IF_PUAVMOLW; heat_capacity.g.
 *   SU55IF_PUGENTHM: the same window; enthalpy.g.
 *   SU55IF_PUGVISC: the same window; viscosity.g.
 *   SU55IF_PUGISOC: 16 K <= ts < 2^27 K, component values +0 or positive,
 *     2^-256 (8.6e-78) to below 2^256 (1.2e77); isotherm.g.
 *
 * The one limit: on the first path the call raises the inexact flag in the
 * thread's environment, as any floating-point arithmetic does, so a thread
 * that unmasks the inexact exception traps there. Such a thread cannot run
 * ordinary floating-point code either.
 * Exception flags: the flags the call's arithmetic raises are added to the
 * thread's, as the same arithmetic in the host would add them; the host's
 * own flags are never cleared. They include flags of intermediate steps
 * that need not show in the results. Raised
 * flags never trap after the call: on x86-64 an SSE exception is signalled
 * only by the instruction that raises it, never by a flag found set when a
 * trap is unmasked, and on aarch64 the flags live in FPSR apart from the trap
 * enables.
 * The diagnostic line is formatted inside the call, so its text does not
 * depend on the environment either; it is written once the host's
 * environment is back in force.
 *
 * Diagnostic line
 * ---------------
 * SU55IF_PUGISOC called with ts <= 0 (not NaN) and 1 <= nc <= 3 writes one
 * 58-byte line per component to the process's standard output before its
 * results, for example
 *   " icomp,ts=                     1  -5.00000000000000     " CR LF
 * Each line goes to the operating system in one write, bypassing the host's
 * buffered stdout, and lines of concurrent calls never interleave. With no
 * standard output the line is silently lost. Any other failed write (a full
 * disk, a closed pipe) reports "error during write, unit -1, file CONOUT$" on
 * standard error and ends the process with exit status 38, before the call
 * stores a result or istat.
 * A non-blocking standard output that is full is waited for, as a blocking
 * write would wait: the line arrives whole, and later lines wait behind it.
 * The writer's lock is taken across fork (pthread_atfork), so a child forked
 * at any moment, even while another thread writes a line, writes its own.
 * Neither call the routines nor fork from a signal handler that may interrupt
 * a diagnostic write: both would wait for the lock the interrupted thread holds.
 * The line's write (POSIX write and poll are cancellation points) runs with
 * the thread's cancellation disabled: a thread cancelled meanwhile finishes
 * the call, and the cancellation is acted on at its next cancellation point
 * in the host's code. A refused write ends the process with status 38 also
 * when a cancellation is pending.
 */
#ifndef RAVODUDE_H
#define RAVODUDE_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(RAVODUDE_BUILDING_MODULE)
#define RAVODUDE_API __declspec(dllexport)
#else
#define RAVODUDE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define RAVODUDE_API __attribute__((visibility("default")))
#else
#define RAVODUDE_API
#endif

#ifdef __cplusplus
#define RAVODUDE_NOEXCEPT noexcept
extern "C" {
#else
#define RAVODUDE_NOEXCEPT
#endif

/*
 * Mean molar mass: sum of x(i) * amw(i), unscaled, where amw is
 * (78.11000061035156, 44.0099983215332, 84.16000366210938).
 * Reads pos(1) and counts(1). Writes results(respos).
 */
RAVODUDE_API void SU55IF_PUAVMOLW(const double *state, const int64_t *counts, double *results, const void *unused,
                                  const int64_t *pos, const int64_t *respos, int64_t *istat) RAVODUDE_NOEXCEPT;

/*
 * Molar enthalpy: the mixture heat capacity (as SU55IF_PUGHCAPMCV) times
 * (ts - 273.1499938964844); exactly 0 at that temperature.
 * Reads pos(1) to pos(3) and counts(1). Writes results(respos).
 */
RAVODUDE_API void SU55IF_PUGENTHM(const double *state, const int64_t *counts, double *results, const void *unused,
                                  const int64_t *pos, const int64_t *respos, int64_t *istat) RAVODUDE_NOEXCEPT;

/*
 * Molar heat capacity: 0.001 * sum of x(i) * cp(i, ts), with cp a cubic
 * polynomial in ts per component.
 * Reads pos(1) to pos(3) and counts(1). Writes results(respos).
 */
RAVODUDE_API void SU55IF_PUGHCAPMCV(const double *state, const int64_t *counts, double *results, const void *unused,
                                    const int64_t *pos, const int64_t *respos, int64_t *istat) RAVODUDE_NOEXCEPT;

/*
 * Adsorbed amount of every component under a competitive Langmuir isotherm,
 * one result per component, component 2 always 0 for a positive
 * temperature. For ts <= 0 a diagnostic line per component goes to
 * standard output first (see above) and the results are NaN.
 * Reads pos(1) to pos(5) and counts(1). Writes results(respos) to
 * results(respos + nc - 1). The last four arguments are never read; any
 * value, including NULL.
 */
RAVODUDE_API void SU55IF_PUGISOC(const double *state, const int64_t *counts, double *results, const void *unused,
                                 const int64_t *pos, const int64_t *respos, int64_t *istat, const void *unused8,
                                 const void *unused9, const void *unused10, const void *unused11) RAVODUDE_NOEXCEPT;

/*
 * Mixture viscosity: 0.001 * sum of x(i) * 10^(vis_b(i) * (1/ts - 1/vis_t0(i))).
 * Each component contributes exactly x(i) * 0.001 at its reference
 * temperature vis_t0 = (265.34, 185.24, 290.84).
 * Reads pos(1) to pos(3) and counts(1). Writes results(respos).
 */
RAVODUDE_API void SU55IF_PUGVISC(const double *state, const int64_t *counts, double *results, const void *unused,
                                 const int64_t *pos, const int64_t *respos, int64_t *istat) RAVODUDE_NOEXCEPT;

/*
 * Pointer types for hosts that look the routines up by name at run time
 * (dlsym, GetProcAddress) rather than link against the module:
 *   ravodude_property_fn  SU55IF_PUAVMOLW, SU55IF_PUGENTHM, SU55IF_PUGHCAPMCV
 *                         and SU55IF_PUGVISC (7 arguments)
 *   ravodude_isotherm_fn  SU55IF_PUGISOC (11 arguments)
 * ISO C has no conversion from the void * that dlsym returns to a function
 * pointer: copy it into a variable of these types with memcpy (POSIX makes
 * the two the same size). GetProcAddress returns a function pointer, which
 * converts by a cast.
 */
typedef void (*ravodude_property_fn)(const double *state, const int64_t *counts, double *results, const void *unused,
                                     const int64_t *pos, const int64_t *respos, int64_t *istat);
typedef void (*ravodude_isotherm_fn)(const double *state, const int64_t *counts, double *results, const void *unused,
                                     const int64_t *pos, const int64_t *respos, int64_t *istat, const void *unused8,
                                     const void *unused9, const void *unused10, const void *unused11);

#ifdef __cplusplus
}
#endif

#endif /* RAVODUDE_H */
