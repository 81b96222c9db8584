#pragma once

// A small scanf-style field scanner for the device's range report lines.
//
// It understands the subset of scanf formats the reports use and behaves
// like the GNU C library's sscanf on them, so every line gives the same
// fields, the same defaults for fields that do not scan, and the same return
// value as sscanf would; it is several times faster, which matters at
// hundreds of thousands of reports per second.
//
// Format directives:
//   white space  matches any run of white space in the input, including none
//   %c           stores the next character (char *), without skipping space
//   %d           skips white space, reads an optional sign and decimal digits;
//                stores the value as strtol() gives it, truncated to int (int *)
//   %x           skips white space, reads an optional sign, an optional 0x/0X
//                prefix and hexadecimal digits; stores the value as strtoul()
//                gives it, truncated to unsigned int (unsigned int *)
//   other        must match the next input character exactly
// The input ends after `length` bytes or at the first NUL byte, whichever
// comes first. Scanning stops at the first mismatch; later targets are left
// untouched. White space is judged as in the C locale.
//
// Returns the number of stored conversions, or -1 when the input ended
// before the first conversion (sscanf's EOF).
int scanFields(const char *input, int length, const char *format, void *const *targets);
