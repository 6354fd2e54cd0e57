// What a tester sets for all players of a process, and a browser never does.
//
// An optional part of the contract: a host declares the functions weak and reports to its user what
// the platform cannot do.
#ifndef PLATFORM_INCLUDE_VEXA_ENGINE_OPTIONS_H_
#define PLATFORM_INCLUDE_VEXA_ENGINE_OPTIONS_H_

extern "C" {

// Whether URL players decode and play video, and audio; 0 leaves a kind out. At first they play
// both. The tracks of a kind that is left out are listed, none is selected, and `select_track`
// refuses them; without video no size of a picture is reported. Subtitles and pushed frames are not
// affected.
// Thread: any. Takes effect with the next load.
// On failure (both are left out): non-zero, nothing changes.
int vexa_options_set_streams(int video, int audio);

// Whether a server is refused whose certificate cannot be verified (self-signed, of another name,
// out of date), as it is at first; 0: it is not. Holds for media, subtitle files and licences.
// Thread: any. Takes effect with the next connection.
// On failure (the engine cannot switch it): non-zero, nothing changes.
int vexa_options_set_certificate_check(int on);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_ENGINE_OPTIONS_H_
