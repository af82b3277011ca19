#pragma once
class QQuickWindow;

// With the environment variable VENDROVA_BENCH_FIRST_FRAME set, the first
// frame the shown window swaps prints one line
//   first-frame ms=<since process start> rss-kb=<VmRSS>
// on standard output and ends the program. Without it, nothing happens.
void armFirstFrameProbe(QQuickWindow* view);
