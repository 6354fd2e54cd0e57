// Interrupts: the first one requests an orderly end, the second one ends at once.
#ifndef APPS_PLAY_STOP_SIGNALS_H_
#define APPS_PLAY_STOP_SIGNALS_H_

namespace play {

// Takes over SIGINT, SIGTERM and SIGHUP, and lets writes to a closed pipe fail instead of kill.
// Returns a descriptor that becomes readable with the first signal; the process owns it.
int installStopSignals();

// The exit status of a program that the first signal has ended, as a shell reports it: 128 and the
// signal's number. 0 without a signal.
int signalStatus();

// From now on the program ends within `seconds`, with exit status 1 and a sentence, whatever hangs;
// until it is disarmed.
void armDeadline(unsigned int seconds);
void disarmDeadline();

}  // namespace play

#endif  // APPS_PLAY_STOP_SIGNALS_H_
