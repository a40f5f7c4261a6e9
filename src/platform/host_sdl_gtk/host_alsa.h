#pragma once
// libasound prints its own errors to standard error while SDL probes the
// audio devices: on a machine without sound, some ten "ALSA lib ..." lines
// before the one line the show prints about it. QuietAlsaMessages(false)
// gives the library a handler of ours that drops them; with verbose the
// library keeps its own printing. Call before the audio is first opened;
// the handler is process-wide.

namespace platform {

void QuietAlsaMessages(bool verbose);

// FluidSynth, which the mixer plays MIDI tracks with, prints every warning
// a sequence gives (a dense one wrote millions of lines a minute):
// QuietFluidSynthMessages(false) lets its first warning or error through
// as one line of ours and drops the rest; with verbose it prints its own.
void QuietFluidSynthMessages(bool verbose);

}  // namespace platform
