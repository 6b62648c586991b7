#ifndef AW_STRING_CUTIDENTIFIER_H
#define AW_STRING_CUTIDENTIFIER_H

// The build's cut identifier: twelve decimal digits YYYYMMDDhhmm (UTC time at which the build was
// configured) and a terminating NUL. Constant-initialised, so it is valid before main and during
// every static initialiser. Read it into an IString with encoding 0.
extern const char gCutIdentifier[13];

#endif
