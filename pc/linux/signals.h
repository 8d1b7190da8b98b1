// The one place of the host that handles signals. Whatever changes host
// state that outlives the process (the terminal's modes, serial line
// settings) registers a restorer here: fatal signals restore and then take
// their default action, Ctrl+Z restores and stops, and a continued program
// sets its state up again.
#pragma once

namespace pc {

// Installs the handlers (once; later calls do nothing). Signals the process
// inherited as ignored stay ignored, and handlers someone else installed
// first (a sanitizer's) are left in place. SIGPIPE is ignored, so that a
// write to a closed pipe or line is an error the write reports.
void install_signal_handlers();

// Adds a restorer and, optionally, the matching set-up that runs again when
// the program is continued after a stop. Both must be async-signal-safe and
// safe to call more than once. Installs the handlers.
void add_restorer(void (*restore)(), void (*resume)() = nullptr);

// Runs every restorer now (the watchdog, an ending program).
void run_restorers();

// From now on SIGHUP, SIGINT and SIGTERM do not end the process inside the
// handler: they note the signal for the program's thread, which ends the
// program through its exit handlers (end_if_asked). A second one while the
// first is still unseen ends the process at once, restored; so does the
// first when the program has not ended half a second after it (busy inside
// a library call or a long computation). Returns a
// descriptor that becomes readable when such a signal came, so that a wait
// on it ends at once.
int catch_end_signals();
// After catch_end_signals: its grace thread also keeps a time limit, and
// calls `at` (with `seconds`) on that thread when `seconds` have passed
// (0: no limit any more). False when there is no such thread.
bool set_time_limit(double seconds, void (*at)(double seconds));

// The ending signal that came and was not yet acted on, or 0 (-1 for an
// end asked by ask_to_end).
int end_signal();
// From another thread (the watchdog): asks the program's thread to end
// with `status` as an ending signal does, the same grace after it. False
// when ending signals are not caught, or an end was asked already.
bool ask_to_end(int status);
// On the program's thread: when an ending signal came, ends the program with
// status 128 + its number (exit handlers run). Does nothing while the
// program is already ending.
void end_if_asked();

// While one of these lives (a recording's file being finished as the
// program ends), the grace after an ending signal waits for it, up to 30 s.
class EndingWork {
public:
    EndingWork();
    ~EndingWork();
    EndingWork(const EndingWork&) = delete;
    EndingWork& operator=(const EndingWork&) = delete;
};

// While one of these lives, a write past the file-size limit fails with an
// error (EFBIG) instead of ending the program with SIGXFSZ.
class FileSizeErrors {
public:
    FileSizeErrors();
    ~FileSizeErrors();
    FileSizeErrors(const FileSizeErrors&) = delete;
    FileSizeErrors& operator=(const FileSizeErrors&) = delete;
};

}  // namespace pc
