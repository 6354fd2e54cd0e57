// What a platform can say about a failure beyond the codes of the contract.
//
// An optional part of the contract: a host declares the function weak and goes without it where the
// platform does not have it.
#ifndef PLATFORM_INCLUDE_VEXA_DIAGNOSTICS_H_
#define PLATFORM_INCLUDE_VEXA_DIAGNOSTICS_H_

extern "C" {

// Copies the engine's own words for the latest error that any player of the process has reported:
// one line of UTF-8 for developers and testers, not for viewers, cut to fit. They are there before
// the `error` callback begins, and a later error replaces them.
// Thread: any, callbacks included; does not wait for an engine.
// Unit: `capacity` is bytes, with the terminator that is always written.
// On failure (nothing has failed yet, no buffer, no capacity): non-zero, nothing is written.
int vexa_diagnostics_last_error(char* buffer, int capacity);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_DIAGNOSTICS_H_
