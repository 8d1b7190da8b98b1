// The viewer's parallel-port glove: the timer interrupt that samples it (and
// would drive the glasses), the wait for its first sample, and the count of
// main-loop passes without a fresh sample.
#pragma once

namespace viewer {

// The parallel-port glove: wakes it and starts the timer interrupt that
// samples it (and the glasses' interrupt, were they in use).
void start_timer_interrupt();
// Shows "Waiting for glove..." until the first sample (a key ends the
// program with status 0), draws a frame and takes the sample into glove_last.
void wait_for_parallel_glove();
// Prints glove_misses at (20, 190) of the drawing page and clears it.
void show_glove_misses();

}  // namespace viewer
