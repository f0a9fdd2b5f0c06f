/*
 * Finding and loading the module for the MEX gateway, as the Python package
 * does: the file named by the environment variable RAVODUDE_MODULE if that
 * is set, otherwise the module shipped with the functions, at its path
 * relative to the gateway's own file. Never a search by name.
 */
#ifndef RAVODUDE_MEX_MODULE_H
#define RAVODUDE_MEX_MODULE_H

#include <stddef.h>

/*
 * The address of the export `name` of the module, which is loaded on the
 * first call and kept until ravodude_mex_unload. NULL when the module cannot
 * be loaded or lacks one of the five exports; `message` then says why, where
 * the path came from and what it was.
 */
const void *ravodude_mex_routine(const char *name, char *message, size_t size);

/* Lets the module go, for the host's unloading of the gateway. */
void ravodude_mex_unload(void);

#endif
