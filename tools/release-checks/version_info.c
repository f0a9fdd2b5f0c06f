/* Prints what Windows shows in a file's properties, read back from its version
 * resource: the fixed file and product versions and the product name,
 * description and version strings.
 * Usage: version_info FILE */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void print_string(const void *info, const char *name) {
  char path[128];
  char *value = NULL;
  UINT size = 0;
  snprintf(path, sizeof path, "\\StringFileInfo\\040904b0\\%s", name);
  if (!VerQueryValueA(info, path, (void **)&value, &size)) value = "(missing)";
  printf("%s: %s\n", name, value);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: version_info FILE\n");
    return 2;
  }
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
  void *info = size ? malloc(size) : NULL;
  if (!info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
    fprintf(stderr, "version_info: no version resource in %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT fixed_size = 0;
  if (!VerQueryValueA(info, "\\", (void **)&fixed, &fixed_size) || fixed_size < sizeof *fixed) {
    fprintf(stderr, "version_info: no fixed version in %s\n", argv[1]);
    return 1;
  }
  printf("file version: %lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xffff,
         fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xffff);
  printf("product version: %lu.%lu.%lu.%lu\n", fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xffff,
         fixed->dwProductVersionLS >> 16, fixed->dwProductVersionLS & 0xffff);
  print_string(info, "ProductName");
  print_string(info, "FileDescription");
  print_string(info, "FileVersion");
  print_string(info, "ProductVersion");
  free(info);
  return 0;
}
